#pragma once

#include <string>
#include <utility>
#include <vector>

namespace generation {

// A project's variables in map order: name, value.
using VariableMap = std::vector<std::pair<std::string, std::string>>;

} // namespace generation
