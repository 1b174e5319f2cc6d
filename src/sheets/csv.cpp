/*
 * Converts between the bytes of a delimited text file and rows of UTF-8 fields. For reading,
 * decode_text_file settles the encoding and its result is what parse_delimited expects, since that
 * works byte by byte and looks for ASCII marks. csv_text goes the other way and writes UTF-8 with
 * a byte order mark, which decode_text_file recognises. Undecodable input ends in a SheetError;
 * odd quoting does not.
 */
#include "sheets/csv.h"

#include "common/unicode_text.h"
#include "sheets/legacy_encoding.h"
#include "sheets/sheet_data.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <utility>

namespace sheets {
namespace {

std::string from_utf16(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0)
        throw SheetError("文件编码无效: UTF-16 文本的字节数不是偶数，文件可能不完整");
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = bytes.size() / 2;
    auto unit_at = [&](std::size_t i) {
        const auto hi = static_cast<unsigned char>(bytes[2 * i + (big_endian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(bytes[2 * i + (big_endian ? 1 : 0)]);
        return static_cast<UChar32>(hi << 8 | lo);
    };
    for (std::size_t i = 0; i < units; ++i) {
        UChar32 c = unit_at(i);
        // A lead and a trail unit form one character: D83D DE00 becomes U+1F600. The extra
        // increment consumes the trail unit, which would otherwise be rejected below as unpaired.
        if (U16_IS_LEAD(c) && i + 1 < units && U16_IS_TRAIL(unit_at(i + 1))) {
            c = U16_GET_SUPPLEMENTARY(c, unit_at(i + 1));
            ++i;
        } else if (U16_IS_SURROGATE(c)) {
            throw SheetError("文件编码无效: UTF-16 文本中有不成对的代理项（第 " + std::to_string(2 * i) + " 字节）");
        }
        char buffer[4];
        int length = 0;
        // The macro checks neither range nor space. Surrogates were rejected above, and four bytes
        // hold the longest UTF-8 sequence.
        U8_APPEND_UNSAFE(buffer, length, c);
        out.append(buffer, static_cast<std::size_t>(length));
    }
    return out;
}

std::string from_gb18030(std::string_view bytes) {
    detail::LegacyDecoding decoded = detail::decode_gb18030(bytes);
    // Tested before `valid`, because a system without the converter says nothing about the bytes
    // and needs its own message.
    if (decoded.converter_missing)
        throw SheetError("无法识别文件编码: 文件不是 UTF-8，且系统不支持 GB18030 转换");
    if (!decoded.valid)
        throw SheetError("无法识别文件编码: 既不是 UTF-8，也不是 GBK/GB18030（第 " +
                         std::to_string(decoded.bad_byte) + " 字节无效）；请在 Excel/WPS 中另存为 "
                         "“CSV UTF-8（逗号分隔）”后再导入");
    return std::move(decoded.text);
}

} // namespace

std::string decode_text_file(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        // A marked file gets no second guess: bad bytes fail here and are not tried as GB18030.
        if (!text::is_valid_utf8(bytes))
            throw SheetError("文件编码无效: 文件标明为 UTF-8，但含有不是 UTF-8 的字节");
        return std::string(bytes);
    }
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return from_utf16(bytes.substr(2), false);
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return from_utf16(bytes.substr(2), true);
    // UTF-8 has to be tried before GB18030, since many UTF-8 texts also decode as GB18030 and
    // would turn into wrong characters.
    if (text::is_valid_utf8(bytes))
        return std::string(bytes);
    return from_gb18030(bytes);
}

std::vector<std::vector<std::string>> parse_delimited(std::string_view text, char delimiter) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool field_started = false; // something (even an empty quoted field or a delimiter) belongs to this row
    bool quoted = false;
    const std::size_t n = text.size();
    auto end_row = [&] {
        // A blank line becomes a row with no fields, so row positions still follow the text. The
        // line "a," gives two fields, because the delimiter set `field_started` for the empty one
        // after it.
        if (field_started || !field.empty())
            row.push_back(std::move(field));
        rows.push_back(std::move(row));
        row.clear();
        field.clear();
        field_started = false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == '\r') {
                // Both a lone carriage return and a CR LF pair inside quotes are stored as one
                // line feed.
                field.push_back('\n');
                if (i + 1 < n && text[i + 1] == '\n')
                    ++i;
            } else {
                field.push_back(c);
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
            field_started = true;
        } else if (c == delimiter) {
            row.push_back(std::move(field));
            field.clear();
            field_started = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            end_row();
        } else {
            field.push_back(c);
        }
    }
    // Covers a last line without a line end, and a quote that never closes. Text that ends in a
    // line break adds no extra row.
    if (field_started || !field.empty() || !row.empty())
        end_row();
    return rows;
}

std::string csv_text(const std::vector<std::vector<std::string>>& rows) {
    std::string out = "\xEF\xBB\xBF";
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                out.push_back(',');
            const std::string& field = row[i];
            // Only fields that would confuse a reader are quoted: a"b is written as "a""b", while
            // plain text goes out unchanged.
            if (field.find_first_of(",\"\r\n") == std::string::npos) {
                out += field;
                continue;
            }
            out.push_back('"');
            for (const char c : field) {
                if (c == '"')
                    out.push_back('"');
                out.push_back(c);
            }
            out.push_back('"');
        }
        out += "\r\n";
    }
    return out;
}

} // namespace sheets
