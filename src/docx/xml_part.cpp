#include "docx/xml_part.h"

#include "docx/errors.h"

#include <algorithm>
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

XmlPart::XmlPart(std::string name, EntryBytes bytes) : name_(std::move(name)) {
    prolog_break_ = prolog_break(std::string_view(bytes.data.get(), std::min<std::size_t>(bytes.size, 256)));
    // pugixml takes the buffer over and parses in place, so the part's text is held once.
    check(doc_.load_buffer_inplace_own(bytes.data.release(), bytes.size, kParseFlags));
}

XmlPart::XmlPart(std::string name, std::string_view text) : name_(std::move(name)) {
    prolog_break_ = prolog_break(text.substr(0, 256));
    check(doc_.load_buffer(text.data(), text.size(), kParseFlags));
}

void XmlPart::check(const pugi::xml_parse_result& result) {
    if (!result)
        throw FormatError("解析部件 " + name_ + " 失败: XML 格式错误（" + result.description() + "，位置 " +
                          std::to_string(result.offset) + "）");
    if (!doc_.document_element())
        throw FormatError("解析部件 " + name_ + " 失败: 没有根元素");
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
