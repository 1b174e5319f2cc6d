#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace generation {

// A bracketed stretch found in a text, as byte offsets.
struct PlaceholderMatch {
    std::size_t begin;
    std::size_t end;
};
// Short texts (1 to 40 code points, no line break, not blank, no bracket of their own kind inside) between {{ }},
// { }, ${ }, [[ ]], 【 】, 〖 〗, « », << >> or the full-width forms ｛｛ ｝｝, ｛ ｝, ＄｛ ｝, ［［ ］］, ＜＜ ＞＞,
// left to right without overlap.
std::vector<PlaceholderMatch> find_placeholders(std::string_view text);

} // namespace generation
