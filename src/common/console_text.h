#pragma once

#include <string>
#include <vector>

namespace console {

// Makes the standard streams carry UTF-8 text whatever the system's code page. On Windows, standard input and
// output that are a console window are read and written through the console's wide calls (the Chinese texts appear
// and can be typed in cmd.exe), and the console's code pages are UTF-8 while the program runs; streams that are
// pipes or files carry the UTF-8 bytes as they are, like on Linux. Elsewhere nothing is changed. Call once, first.
void use_utf8_streams();

// The program's arguments after its name, as UTF-8 (on Windows read from the wide command line, since the narrow
// argv went through the ANSI code page).
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Before the window opens: closes a console window that the system opened for this program alone (on Windows, when
// it was started from the Start menu or the file browser); a console it was started from stays. Elsewhere nothing.
void leave_own_console();

// True when standard error goes to a terminal (a console window on Windows) rather than a file or a pipe.
bool standard_error_is_terminal();

} // namespace console
