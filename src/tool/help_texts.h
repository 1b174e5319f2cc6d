#pragma once

#include "tool/command_table.h"

#include <string>

namespace tool {

// The --help text of the program (Command::None) or of one command.
std::string help_text(Command command);

// The --version line.
std::string version_text();

} // namespace tool
