/*
 * Implements the console functions for POSIX systems, where streams and arguments are used as they
 * come.
 */
#include "common/console_text.h"

#include <unistd.h>

namespace console {

void use_utf8_streams() {}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    // With argc 0 there is no program name to skip.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void leave_own_console() {}

bool standard_error_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace console
