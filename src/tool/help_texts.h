#pragma once

#include "tool/tool_arguments.h"

#include <string>

namespace tool {

// The --help text of the program (Command::None) or of one command.
std::string help_text(Command command);

// The --version line.
std::string version_text();

} // namespace tool
