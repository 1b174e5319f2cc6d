/*
 * Turns the JSON library's English parse message into Chinese by comparing the start of its parts
 * with two tables. json_parse_reason tells number overflow from syntax errors, syntax_problem
 * splits the latter into context, detail and expected token, and text_position turns the byte into
 * a line and column. Wording that matches no entry gives a general phrase, so an unfamiliar
 * message loses detail but still yields a reason.
 */
#include "common/json_error_text.h"

#include <algorithm>

namespace jsonstore {
namespace {

struct Translation {
    const char* english; // the start of the library's text
    const char* chinese;
};

// The lexer's complaints, by the start of their text.
constexpr Translation kLexerProblems[] = {
    {"invalid string: missing closing quote", "字符串缺少结尾的引号"},
    {"invalid string: forbidden character after backslash", "字符串中反斜杠后的字符不能转义"},
    {"invalid string: '\\u' must be followed by 4 hex digits", "字符串中 \\u 后应有 4 位十六进制数字"},
    {"invalid string: surrogate", "字符串中的 \\u 代理项不成对"},
    {"invalid string: control character", "字符串中有未转义的控制字符"},
    {"invalid string: ill-formed UTF-8 byte", "不是有效的 UTF-8 文本"},
    {"invalid number", "数字格式无效"},
    {"invalid literal", "无法识别的内容（值应为字符串、数字、对象、数组、true、false 或 null）"},
    {"invalid BOM", "字节顺序标记 (BOM) 无效"},
    {"invalid comment", "不允许注释"},
};

// The parser's names of what it met or wanted.
constexpr Translation kTokens[] = {
    {"end of input", "文件结尾"},
    {"string literal", "字符串"},
    {"number literal", "数字"},
    {"true literal", "true"},
    {"false literal", "false"},
    {"null literal", "null"},
    {"'[', '{', or a literal", "一个值"},
    {"'['", "左方括号 '['"},
    {"'{'", "左花括号 '{'"},
    {"']'", "右方括号 ']'"},
    {"'}'", "右花括号 '}'"},
    {"':'", "冒号 ':'"},
    {"','", "逗号 ','"},
};

bool starts_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// The first entry that starts the text wins, so an entry must stand before any shorter one that
// begins it: "'[', '{', or a literal" comes before "'['". Whatever follows the matched start is
// ignored.
std::string translated(std::string_view english, const Translation* begin, const Translation* end) {
    const auto found = std::find_if(begin, end, [&](const Translation& t) { return starts_with(english, t.english); });
    return found != end ? found->chinese : "无效的内容";
}

std::string token(std::string_view english) {
    return translated(english, std::begin(kTokens), std::end(kTokens));
}

// The problem named by the parser's "syntax error while parsing {context} - {detail}; expected {token}".
std::string syntax_problem(std::string_view message) {
    // For "syntax error while parsing object - unexpected string literal; expected '}'" the
    // context is "object", the detail "unexpected string literal" and the expected token "'}'". A
    // part that is absent stays empty.
    const std::size_t dash = message.find(" - ");
    const std::string_view head = message.substr(0, dash);
    const std::size_t context_at = head.find("while parsing ");
    const std::string_view context = context_at == std::string_view::npos ? "" : head.substr(context_at + 14);
    std::string_view detail = dash == std::string_view::npos ? std::string_view() : message.substr(dash + 3);
    std::string_view expected;
    if (const std::size_t at = detail.find("; expected "); at != std::string_view::npos) {
        expected = detail.substr(at + 11);
        detail = detail.substr(0, at);
    }
    // Without "unexpected " the detail is the lexer's own complaint about malformed text, not the
    // name of a token.
    if (!starts_with(detail, "unexpected "))
        return translated(detail, std::begin(kLexerProblems), std::end(kLexerProblems));
    const std::string_view met = detail.substr(11);
    // Only the end was still allowed here, so a whole value had already been read.
    if (expected == "end of input")
        return "完整的 JSON 值之后还有多余的内容";
    std::string problem = met == "end of input" ? std::string("文件意外结束") : "此处不应出现" + token(met);
    // Inside an object or an array the parser names only the closing bracket, though a comma would do as well.
    if (context == "object key")
        problem += "，应为带引号的键名";
    else if (context == "object")
        problem += "，应为逗号 ',' 或右花括号 '}'";
    else if (context == "array")
        problem += "，应为逗号 ',' 或右方括号 ']'";
    else if (!expected.empty())
        problem += "，应为" + token(expected);
    return problem;
}

} // namespace

std::string text_position(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    // With no line break before the offset, rfind gives npos and adding 1 wraps it to 0, the start
    // of the text.
    const std::size_t line_start = offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1;
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
    // Characters, not bytes: continuation bytes of UTF-8 do not count.
    std::size_t column = 1;
    for (std::size_t i = line_start; i < offset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++column;
    return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 个字符附近";
}

std::string json_parse_reason(const std::string& library_message, std::string_view text, std::size_t byte) {
    // Overflow is tested first because its message has no context or expected token to split. For
    // a syntax error, what the library writes before those words is cut off.
    std::string problem;
    if (library_message.find("number overflow") != std::string::npos)
        problem = "数字超出范围";
    else if (const std::size_t at = library_message.find("syntax error"); at != std::string::npos)
        problem = syntax_problem(std::string_view(library_message).substr(at));
    else
        problem = "无效的内容";
    // The library's count starts at 1 and offsets at 0; a count of 0 is kept, as subtracting would
    // wrap to a huge offset.
    return "JSON 格式错误，" + text_position(text, byte == 0 ? 0 : byte - 1) + ": " + problem;
}

} // namespace jsonstore
