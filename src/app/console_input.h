#pragma once

#include <istream>
#include <stdexcept>
#include <string>

// Standard input came to its end (or failed) while a console prompt waited for a line.
class InputClosed : public std::runtime_error {
public:
    InputClosed() : std::runtime_error("标准输入已结束") {}
};

// One line without its line ending ("\n" or "\r\n"); ill-formed UTF-8 becomes U+FFFD. Throws InputClosed.
std::string read_console_line(std::istream& in);
