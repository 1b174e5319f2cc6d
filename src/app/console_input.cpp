/*
 * Turns raw console text into values the prompts can use: a cleaned line, a zero-based list index,
 * or a name with its value. The end of input is reported by an exception, whereas unusable entries
 * come back as ordinary results, so a caller can ask again. No state is kept between calls.
 */
#include "app/console_input.h"

#include "common/unicode_text.h"

#include <unicode/uchar.h>

#include <cstdint>

namespace app {

std::string read_console_line(std::istream& in) {
    std::string line;
    if (!std::getline(in, line))
        throw InputClosed();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return text::sanitize_utf8(line);
}

ListIndex parse_list_index(std::string_view entry, std::size_t count) {
    const std::string trimmed = text::trim(entry);
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return {ListIndex::NotANumber, 0};

    // The value is only compared with `count`, so it saturates just above it: any length is a number.
    std::size_t value = 0;
    bool too_large = false;
    bool is_number = true;
    text::for_each_code_point(digits, [&](UChar32 c, std::string_view) {
        if (c < 0 || !u_isdigit(c))
            return is_number = false;
        const auto digit = static_cast<std::size_t>(u_charDigitValue(c));
        // The division test keeps value * 10 + digit from wrapping. With a count of 12, "123"
        // passes 1 and 12 and sets too_large at 123; later characters are then only checked for
        // being digits, so "123x" is still no number.
        if (!too_large) {
            too_large = value > (SIZE_MAX - digit) / 10;
            value = too_large ? value : value * 10 + digit;
            too_large = too_large || value > count;
        }
        return true;
    });
    if (!is_number)
        return {ListIndex::NotANumber, 0};
    // Zero and negative numbers are numbers without a list entry: "-3" is OutOfRange, not
    // NotANumber.
    if (negative || too_large || value == 0 || value > count)
        return {ListIndex::OutOfRange, 0};
    return {ListIndex::Valid, value - 1};
}

std::optional<std::pair<std::string, std::string>> parse_variable_line(const std::string& line) {
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    std::string name = text::trim(std::string_view(line).substr(0, eq));
    if (name.empty())
        return std::nullopt;
    // Only the first "=" cuts, so "a = b=c" gives "a" and "b=c"; "a=" is accepted with an empty
    // value.
    return std::make_pair(std::move(name), text::trim(std::string_view(line).substr(eq + 1)));
}

} // namespace app
