/*
 * Runs one program to its end by polling a Child in short steps, looking after each step at the
 * time limit, then the cancel request, then the waiting callback. Each way out goes through
 * finish, which supplies the outcome.
 */
#include "common/process.h"

namespace process {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kTick{50};

} // namespace

Outcome run(const std::filesystem::path& program, const std::vector<std::string>& args, const Options& options) {
    Child child(program, args, options);
    if (!child.started())
        return child.finish();
    const auto deadline = Clock::now() + options.time_limit;
    auto next_callback = Clock::now() + kTick;
    for (;;) {
        // Tested before the deadline, so a program that ended during the last step is not reported
        // as timed out.
        if (child.poll(kTick))
            return child.finish();
        const auto now = Clock::now();
        if (now >= deadline)
            return child.finish(Outcome::TimedOut);
        if (options.cancelled && options.cancelled())
            return child.finish(Outcome::Cancelled);
        // Output can end a poll early, so the callback is paced by its own clock.
        if (options.while_waiting && now >= next_callback) {
            options.while_waiting();
            next_callback = Clock::now() + kTick;
        }
    }
}

} // namespace process
