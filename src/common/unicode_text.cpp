#include "common/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace text {
namespace {

// Decodes the code point at `i` and advances `i`; ill-formed bytes yield a negative value.
UChar32 next(std::string_view s, int32_t& i) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
    return c;
}

} // namespace

std::string trim(std::string_view s) {
    int32_t begin = 0;
    const auto len = static_cast<int32_t>(s.size());
    int32_t i = 0;
    while (i < len) {
        int32_t at = i;
        UChar32 c = next(s, i);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            begin = at;
            break;
        }
        begin = i;
    }
    int32_t end = begin;
    i = begin;
    while (i < len) {
        UChar32 c = next(s, i);
        if (c < 0 || !u_isUWhiteSpace(c))
            end = i;
    }
    return std::string(s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::size_t code_point_count(std::string_view s) {
    std::size_t n = 0;
    int32_t i = 0;
    while (i < static_cast<int32_t>(s.size())) {
        next(s, i);
        ++n;
    }
    return n;
}

std::string first_code_points(std::string_view s, std::size_t n) {
    int32_t i = 0;
    for (std::size_t k = 0; k < n && i < static_cast<int32_t>(s.size()); ++k)
        next(s, i);
    return std::string(s.substr(0, static_cast<std::size_t>(i)));
}

std::string sanitize_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    int32_t i = 0;
    while (i < static_cast<int32_t>(s.size())) {
        int32_t at = i;
        UChar32 c = next(s, i);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(s.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at)));
    }
    return out;
}

bool is_valid_utf8(std::string_view s) {
    int32_t i = 0;
    while (i < static_cast<int32_t>(s.size()))
        if (next(s, i) < 0)
            return false;
    return true;
}

} // namespace text
