#pragma once

#include <string>

namespace tool {

// The word lists of the bash completion (packaging/quorvane-tool.bash-completion), one tab-separated record a line:
//   command  {name}  {what its operands name, in order; the last ending in "..." repeats; "-": none}  {its options}
//   global   {the options every command takes}
//   argument {the option's words, e.g. "-d --data"}  {what its argument names}
// where an operand or argument names a "project", "template", "name" (a project or a template), "sheet" (a sheet
// file), "command", "data-folder" or free "text". "-" stands for an empty list.
std::string completion_words();

} // namespace tool
