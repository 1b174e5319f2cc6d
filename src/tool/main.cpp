#include "tool/tool_main.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv) {
    // The progress display is for a person watching a terminal, never for a log file or a pipe.
    return tool::run_tool(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
