#include "docx/xml_part.h"

#include "docx/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace docx {
namespace {

std::string prefix_for(pugi::xml_node root, std::string_view ns, std::string_view strict_ns, const char* fallback) {
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string_view name = a.name();
        const std::string_view value = a.value();
        if (value != ns && value != strict_ns)
            continue;
        if (name == "xmlns")
            return "";
        if (name.substr(0, 6) == "xmlns:")
            return std::string(name.substr(6)) + ":";
    }
    return fallback;
}

// The white space between the XML declaration and what follows it ("\r\n" in Word's parts); pugixml does not keep
// text outside the root element.
std::string prolog_break(std::string_view text) {
    if (text.substr(0, 5) != "<?xml")
        return "";
    const auto end = text.find("?>");
    if (end == std::string_view::npos)
        return "";
    const auto after = end + 2;
    const auto stop = text.find_first_not_of(" \t\r\n", after);
    return std::string(text.substr(after, (stop == std::string_view::npos ? text.size() : stop) - after));
}

// Where a part stops being XML text at the byte level, and why.
struct BadByte {
    std::size_t offset = std::string_view::npos;
    const char* reason = "";
};

// The first byte that does not start a well-formed UTF-8 sequence (overlong forms, surrogates and code points past
// U+10FFFF included) or that starts a character XML does not allow (C0 controls other than tab, line feed and
// carriage return; U+FFFE, U+FFFF). The parser lets all of these through, Word and LibreOffice refuse them.
BadByte first_bad_byte(const char* data, std::size_t size) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            // All eight bytes in 0x20..0x7F: no high bit, and none below 0x20 (a borrow sets a high bit).
            if (((word | (word - 0x2020202020202020ull)) & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return {i, "不允许的控制字符"};
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return {i, "不是有效的 UTF-8 字节"};
        }
        if (size - i < length || s[i + 1] < low || s[i + 1] > high)
            return {i, "不是有效的 UTF-8 字节"};
        for (std::size_t k = 2; k < length; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return {i, "不是有效的 UTF-8 字节"};
        if (c == 0xEF && s[i + 1] == 0xBF && s[i + 2] >= 0xBE)
            return {i, "不允许的字符 U+FFFE 或 U+FFFF"};
        i += length;
    }
    return {};
}

// Refuses a part that the parser reads as UTF-8 but that holds bytes which are no XML text: the parser would keep
// them, and a part written with them is no XML that Word or LibreOffice reads.
void refuse_bad_bytes(const std::string& name, const char* data, std::size_t size) {
    const BadByte bad = first_bad_byte(data, size);
    if (bad.offset == std::string_view::npos)
        return;
    // Only now is it worth asking how the parser reads the part: UTF-16 and Latin-1 parts are converted by it and
    // checked no further here.
    pugi::xml_document probe;
    if (probe.load_buffer(data, size, pugi::parse_minimal).encoding != pugi::encoding_utf8)
        return;
    throw FormatError("解析部件 " + name + " 失败: XML 格式错误（" + bad.reason + "，位置 " +
                      std::to_string(bad.offset) + "）");
}

// What the XML parser found wrong, in the user's words.
std::string parse_problem(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_file_not_found:
        return "文件不存在";
    case pugi::status_io_error:
        return "读取出错";
    case pugi::status_out_of_memory:
        return "内存不足";
    case pugi::status_unrecognized_tag:
        return "无法识别的标记";
    case pugi::status_bad_pi:
        return "处理指令或 XML 声明有误";
    case pugi::status_bad_comment:
        return "注释有误";
    case pugi::status_bad_cdata:
        return "CDATA 段有误";
    case pugi::status_bad_doctype:
        return "文档类型声明有误";
    case pugi::status_bad_pcdata:
        return "文本内容有误";
    case pugi::status_bad_start_element:
        return "开始标记有误";
    case pugi::status_bad_attribute:
        return "属性有误";
    case pugi::status_bad_end_element:
        return "结束标记有误";
    case pugi::status_end_element_mismatch:
        return "开始标记与结束标记不匹配";
    case pugi::status_no_document_element:
        return "没有根元素";
    default:
        return "无法解析";
    }
}

void check_parse(const std::string& name, const pugi::xml_document& doc, const pugi::xml_parse_result& result) {
    if (!result)
        throw FormatError("解析部件 " + name + " 失败: XML 格式错误（" + parse_problem(result.status) + "，位置 " +
                          std::to_string(result.offset) + "）");
    if (!doc.document_element())
        throw FormatError("解析部件 " + name + " 失败: 没有根元素");
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

WordNames::WordNames(pugi::xml_node root)
    : w_(prefix_for(root, kWordNamespace, kWordStrictNamespace, "w:")),
      r_(prefix_for(root, kRelNamespace, kRelStrictNamespace, "r:")) {}

bool WordNames::is(pugi::xml_node node, std::string_view local) const {
    if (node.type() != pugi::node_element)
        return false;
    const char* name = node.name();
    if (std::strncmp(name, w_.data(), w_.size()) != 0)
        return false;
    return local == name + w_.size();
}

std::string WordNames::name(std::string_view local) const {
    return w_ + std::string(local);
}

std::string WordNames::rel_name(std::string_view local) const {
    return r_ + std::string(local);
}

pugi::xml_node WordNames::child(pugi::xml_node parent, std::string_view local) const {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (is(c, local))
            return c;
    return {};
}

pugi::xml_attribute WordNames::attribute(pugi::xml_node node, std::string_view local) const {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        if (std::strncmp(name, w_.data(), w_.size()) == 0 && local == name + w_.size())
            return a;
    }
    return {};
}

void check_xml_part(const std::string& name, EntryBytes bytes) {
    refuse_bad_bytes(name, bytes.data.get(), bytes.size);
    pugi::xml_document doc;
    check_parse(name, doc, doc.load_buffer_inplace_own(bytes.data.release(), bytes.size, kParseFlags));
}

XmlPart::XmlPart(std::string name, EntryBytes bytes) : name_(std::move(name)) {
    refuse_bad_bytes(name_, bytes.data.get(), bytes.size);
    prolog_break_ = prolog_break(std::string_view(bytes.data.get(), std::min<std::size_t>(bytes.size, 256)));
    // pugixml takes the buffer over and parses in place, so the part's text is held once.
    check(doc_.load_buffer_inplace_own(bytes.data.release(), bytes.size, kParseFlags));
}

XmlPart::XmlPart(std::string name, std::string_view text) : name_(std::move(name)) {
    refuse_bad_bytes(name_, text.data(), text.size());
    prolog_break_ = prolog_break(text.substr(0, 256));
    check(doc_.load_buffer(text.data(), text.size(), kParseFlags));
}

void XmlPart::check(const pugi::xml_parse_result& result) {
    check_parse(name_, doc_, result);
    encoding_ = result.encoding;
    names_ = WordNames(doc_.document_element());
}

std::string XmlPart::serialize() const {
    StringWriter writer;
    doc_.save(writer, "", kSaveFlags, encoding_);
    if (!prolog_break_.empty() && writer.out.compare(0, 5, "<?xml") == 0)
        writer.out.insert(writer.out.find("?>") + 2, prolog_break_);
    return std::move(writer.out);
}

} // namespace docx
