#pragma once

#include <string>
#include <utility>

// What core operations return: a success flag and a text (a user-facing message, or the operation's product).
using Result = std::pair<bool, std::string>;
