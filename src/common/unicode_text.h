#pragma once

#include <unicode/umachine.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Calls visit(code_point, bytes) for each code point of a UTF-8 text in order, `bytes` being its encoding; an
// ill-formed sequence comes as a negative code point. Stops early when visit returns false.
template <class Visit> void for_each_code_point(std::string_view s, Visit&& visit) {
    const auto* data = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (!visit(c, s.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at))))
            return;
    }
}

// Removes Unicode White_Space (U+00A0 and U+3000 included, U+200B not) from both ends of a UTF-8 text.
std::string trim(std::string_view s);

// Number of code points in a UTF-8 text; an ill-formed byte counts as one.
std::size_t code_point_count(std::string_view s);

// The columns a terminal gives a UTF-8 text: two for a wide or fullwidth character (Chinese), none for a combining
// mark or a format character, one for any other code point and for an ill-formed byte.
std::size_t terminal_width(std::string_view s);

// The first `n` code points of a UTF-8 text (the whole text when shorter).
std::string first_code_points(std::string_view s, std::size_t n);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view s);

// True when the text is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

} // namespace text
