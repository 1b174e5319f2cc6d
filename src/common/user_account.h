#pragma once

#include <string>

namespace fileutil {

// The home folder of the user running the program: `home_variable` (the value of HOME) when it is set and not
// empty, else the entry of the system's user database; empty when neither knows one.
std::string home_folder(const char* home_variable);

// The home folder that the system's user database holds for the user running the program; empty when unknown.
std::string home_folder_from_user_database();

} // namespace fileutil
