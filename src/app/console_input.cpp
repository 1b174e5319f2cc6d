#include "app/console_input.h"

#include "common/unicode_text.h"

std::string read_console_line(std::istream& in) {
    std::string line;
    if (!std::getline(in, line))
        throw InputClosed();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return text::sanitize_utf8(line);
}
