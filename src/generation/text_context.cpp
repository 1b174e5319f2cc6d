/*
 * Cuts a one-line excerpt around a byte range of UTF-8 text, counting the surroundings in code
 * points so that no character is split.
 */
#include "generation/text_context.h"

#include "common/unicode_text.h"

namespace generation {
namespace {

constexpr std::size_t kContext = 20;

// The last `n` code points of a UTF-8 text.
std::string_view last_code_points(std::string_view s, std::size_t n) {
    std::size_t at = s.size();
    while (at > 0 && n > 0) {
        --at;
        // Continuation bytes look like 10xxxxxx and aren't counted. For "é" (C3 A9) the loop steps
        // over A9 and counts one at C3.
        if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80)
            --n;
    }
    return s.substr(at);
}

} // namespace

std::string context_around(std::string_view text, std::size_t begin, std::size_t end) {
    std::string out = std::string(last_code_points(text.substr(0, begin), kContext)) +
                      std::string(text.substr(begin, end - begin)) +
                      text::first_code_points(text.substr(end), kContext);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return out;
}

} // namespace generation
