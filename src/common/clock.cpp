/*
 * Supplies the current time and formats times as local text.
 */
#include "common/clock.h"

namespace timeutil {

Clock system_clock() {
    return [] { return std::time(nullptr); };
}

std::string format_local_time(std::time_t t, const char* format) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char buf[128];
    // strftime returns 0 when the text does not fit buf, which gives an empty string.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

} // namespace timeutil
