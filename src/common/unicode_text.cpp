/*
 * Measures, trims, cuts and repairs UTF-8 text by code points instead of bytes. Each function
 * hands a small visitor to for_each_code_point, which reports ill-formed input as a negative
 * value, and the visitor's return value decides whether the walk goes on.
 */
#include "common/unicode_text.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace text {

std::string trim(std::string_view s) {
    // These start values describe an empty range, so a text of white space alone gives an empty
    // string. For " a " the visitor sets begin to 1 and end to 2.
    std::size_t begin = s.size(), end = 0, offset = 0;
    for_each_code_point(s, [&](UChar32 c, std::string_view bytes) {
        // Ill-formed bytes count as content and are kept; the sign is tested first because a
        // negative value is no character to look up.
        if (c < 0 || !u_isUWhiteSpace(c)) {
            begin = std::min(begin, offset);
            end = offset + bytes.size();
        }
        offset += bytes.size();
        return true;
    });
    return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

std::size_t code_point_count(std::string_view s) {
    std::size_t n = 0;
    for_each_code_point(s, [&](UChar32, std::string_view) { return ++n, true; });
    return n;
}

std::size_t terminal_width(std::string_view s) {
    std::size_t width = 0;
    for_each_code_point(s, [&](UChar32 c, std::string_view) {
        if (c < 0) {
            ++width;
            return true;
        }
        const auto east_asian = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        const auto category = u_charType(c);
        // "中a" thus takes 2 + 1 = 3 columns.
        if (east_asian == U_EA_WIDE || east_asian == U_EA_FULLWIDTH)
            width += 2;
        else if (category != U_NON_SPACING_MARK && category != U_ENCLOSING_MARK && category != U_FORMAT_CHAR)
            ++width;
        return true;
    });
    return width;
}

std::string first_code_points(std::string_view s, std::size_t n) {
    std::size_t taken = 0, length = 0;
    for_each_code_point(s, [&](UChar32, std::string_view bytes) {
        // Tested before counting, so n = 0 gives an empty text and a code point is never cut in
        // half.
        if (taken == n)
            return false;
        ++taken;
        length += bytes.size();
        return true;
    });
    return std::string(s.substr(0, length));
}

std::string sanitize_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for_each_code_point(s, [&](UChar32 c, std::string_view bytes) {
        // The literal is U+FFFD in UTF-8. Its three bytes can replace a single bad one, so the
        // result may outgrow the reserved size.
        out.append(c < 0 ? std::string_view("\xEF\xBF\xBD") : bytes);
        return true;
    });
    return out;
}

bool is_valid_utf8(std::string_view s) {
    bool valid = true;
    // The assignment is also the return value, so the walk stops at the first ill-formed sequence.
    for_each_code_point(s, [&](UChar32 c, std::string_view) { return valid = c >= 0; });
    return valid;
}

} // namespace text
