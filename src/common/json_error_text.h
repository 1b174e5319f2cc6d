#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace jsonstore {

// Why `text` is no JSON, in the user's words, from the JSON library's English message of a parse error at `byte`
// (the library's count: 1 is the first byte, the text's size + 1 its end): "JSON 格式错误，第 {line} 行第 {column}
// 个字符附近: {problem}", the column counted in characters.
std::string json_parse_reason(const std::string& library_message, std::string_view text, std::size_t byte);

// "第 {line} 行第 {column} 个字符附近" for the byte at `offset` (0 is the first) of `text`.
std::string text_position(std::string_view text, std::size_t offset);

} // namespace jsonstore
