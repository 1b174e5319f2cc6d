#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Removes Unicode White_Space (U+00A0 and U+3000 included, U+200B not) from both ends of a UTF-8 text.
std::string trim(std::string_view s);

// Number of code points in a UTF-8 text; an ill-formed byte counts as one.
std::size_t code_point_count(std::string_view s);

// The first `n` code points of a UTF-8 text (the whole text when shorter).
std::string first_code_points(std::string_view s, std::size_t n);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view s);

// True when the text is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

} // namespace text
