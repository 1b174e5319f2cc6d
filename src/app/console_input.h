#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace app {

// Standard input came to its end (or failed) while a console prompt waited for a line.
class InputClosed : public std::runtime_error {
public:
    InputClosed() : std::runtime_error("标准输入已结束") {}
};

// One line without its line ending ("\n" or "\r\n"); ill-formed UTF-8 becomes U+FFFD. Throws InputClosed.
std::string read_console_line(std::istream& in);

// Console number entry: white space around ignored, leading sign allowed, decimal digits of any script, any length.
struct ListIndex {
    enum Kind { NotANumber, OutOfRange, Valid } kind;
    std::size_t index; // zero-based when Valid
};
// Reads a one-based list number; "1" gives index 0.
ListIndex parse_list_index(std::string_view entry, std::size_t count);

// Reads one console variable line "name=value": cut at the first "=", both sides trimmed. Empty when the line has
// no "=" or the name is empty.
std::optional<std::pair<std::string, std::string>> parse_variable_line(const std::string& line);

} // namespace app
