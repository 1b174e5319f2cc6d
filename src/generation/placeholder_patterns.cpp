/*
 * Scans a UTF-8 text from the left for bracketed stretches that look like placeholders. A cheap
 * test for opening marks lets a text without them return at once. At each position the bracket
 * pairs are tried in table order, the nearest closer is looked up and the stretch between is
 * judged; the first pair that passes wins, and the scan resumes behind its closer.
 */
#include "generation/placeholder_patterns.h"

#include "common/unicode_text.h"

namespace generation {
namespace {

// In code points, not bytes: 40 Chinese characters of three bytes each still pass.
constexpr std::size_t kLongestPlaceholder = 40;

struct Brackets {
    std::string_view open;
    std::string_view close;
    std::string_view inner_open;  // may not occur inside
    std::string_view inner_close; // may not occur inside
};

// Longer openers first, so "{{" wins over "{" at the same place.
constexpr Brackets kBrackets[] = {
    {"${", "}", "{", "}"},        {"{{", "}}", "{", "}"},       {"{", "}", "{", "}"},     {"[[", "]]", "[", "]"},
    {"<<", ">>", "<", ">"},       {"【", "】", "【", "】"},     {"〖", "〗", "〖", "〗"}, {"«", "»", "«", "»"},
    {"＄｛", "｝", "｛", "｝"},   {"｛｛", "｝｝", "｛", "｝"}, {"｛", "｝", "｛", "｝"}, {"［［", "］］", "［", "］"},
    {"＜＜", "＞＞", "＜", "＞"},
};

// `at` must not exceed s.size(), or the unsigned subtraction wraps round.
bool starts_with(std::string_view s, std::size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

// True when the text may be a placeholder's name: short, on one line, not blank.
bool plausible_inner(std::string_view inner, const Brackets& b) {
    if (inner.empty() || inner.find(b.inner_open) != std::string_view::npos ||
        inner.find(b.inner_close) != std::string_view::npos)
        return false;
    std::size_t count = 0;
    bool blank = true;
    bool ok = true;
    text::for_each_code_point(inner, [&](UChar32 c, std::string_view) {
        // A line break fails before it is counted; otherwise the 40th code point passes and the
        // 41st fails.
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 || c == 0x2029 ||
            ++count > kLongestPlaceholder) {
            ok = false;
            return false;
        }
        if (!(c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000))
            blank = false;
        return true;
    });
    return ok && !blank;
}

// Each opener in kBrackets holds one of these marks ("${" through its "{"). A new pair with
// another mark needs it here too, or a text with only that pair is skipped.
bool may_hold_placeholder(std::string_view text) {
    if (text.find_first_of("{[<") != std::string_view::npos)
        return true;
    for (std::string_view mark : {"【", "〖", "«", "｛", "［", "＜"})
        if (text.find(mark) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

std::vector<PlaceholderMatch> find_placeholders(std::string_view text) {
    std::vector<PlaceholderMatch> matches;
    if (!may_hold_placeholder(text))
        return matches;
    std::size_t at = 0;
    while (at < text.size()) {
        bool matched = false;
        for (const Brackets& b : kBrackets) {
            if (!starts_with(text, at, b.open))
                continue;
            const std::size_t inner = at + b.open.size();
            const std::size_t close = text.find(b.close, inner);
            // In "{{{a}}}" the "{{" at 0 encloses "{a" and is rejected; the one at 1 encloses "a"
            // and gives the match 1 to 6.
            if (close == std::string_view::npos || !plausible_inner(text.substr(inner, close - inner), b))
                continue;
            matches.push_back({at, close + b.close.size()});
            at = close + b.close.size();
            matched = true;
            break;
        }
        if (matched)
            continue;
        // On to the next code point.
        ++at;
        // Bytes of the form 10xxxxxx continue a character, so stepping over them keeps a match
        // from starting inside one.
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return matches;
}

} // namespace generation
