#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace timeutil {

// Source of the current time; tests replace it.
using Clock = std::function<std::time_t()>;
Clock system_clock();

// Local time formatted with strftime.
std::string format_local_time(std::time_t t, const char* format);

} // namespace timeutil
