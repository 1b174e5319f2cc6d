#include "generation/batch_progress.h"

#include <charconv>

namespace generation {

BatchStep batch_step(int number, int total) {
    BatchStep step;
    // Five times the number divisible by the total is exactly when the percentage is a multiple of 20.
    step.progress_line = number % 10 == 0 || (5 * number) % total == 0;
    step.success_line = number % 5 == 0 || number == total;
    step.event_pass = number % 3 == 0;
    return step;
}

std::string batch_percent(int number, int total) {
    return format_percent(static_cast<double>(number) / total * 100);
}

std::string format_percent(double percent) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, percent, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

} // namespace generation
