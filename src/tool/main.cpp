#include "common/console_text.h"
#include "tool/tool_main.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    console::use_utf8_streams();
    // The arguments as UTF-8, whatever the system's code page, under the program's own name.
    std::vector<std::string> args = console::utf8_arguments(argc, argv);
    args.insert(args.begin(), argc > 0 ? argv[0] : "quorvane-tool");
    std::vector<char*> utf8_argv;
    for (auto& arg : args)
        utf8_argv.push_back(arg.data());
    utf8_argv.push_back(nullptr);
    // The progress display is for a person watching a terminal, never for a log file or a pipe.
    return tool::run_tool(static_cast<int>(args.size()), utf8_argv.data(), std::cout, std::cerr,
                          console::standard_error_is_terminal());
}
