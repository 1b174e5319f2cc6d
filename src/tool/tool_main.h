#pragma once

#include <iosfwd>

namespace tool {

// Exit statuses of quorvane-tool.
enum ExitStatus : int { kAllWell = 0, kUsageError = 1, kSomeFailed = 2, kFindings = 3 };

// The whole program: parses the command line, opens the application data read-only and runs the command. Results
// go to `out`, errors to `err`; the progress display is drawn on `err` only when it is a terminal.
int run_tool(int argc, char** argv, std::ostream& out, std::ostream& err, bool err_is_terminal);

} // namespace tool
