#pragma once

#include "docx/zip_package.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace docx {

// The one set of flags for every XML load: defaults, plus whitespace-only text kept (a run holding one space),
// plus the declaration, processing instructions, comments and document type kept as they are so that a part that
// is written back differs only where it was changed. Entities are never expanded beyond XML's own five.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                                 pugi::parse_pi | pugi::parse_comments | pugi::parse_doctype;
// Output flags: raw, no indentation; the declaration comes from the parsed document itself.
constexpr unsigned kSaveFlags = pugi::format_raw | pugi::format_no_declaration;

// WordprocessingML main namespace (transitional and strict) and the relationships namespace.
inline constexpr std::string_view kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kWordStrictNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";
inline constexpr std::string_view kRelNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kRelStrictNamespace = "http://purl.oclc.org/ooxml/officeDocument/relationships";

// Qualified names of one part: the prefixes its root binds to the WordprocessingML and relationships namespaces.
class WordNames {
public:
    WordNames() = default;
    explicit WordNames(pugi::xml_node root);

    // True when `node` is the WordprocessingML element `local`.
    bool is(pugi::xml_node node, std::string_view local) const;
    // The qualified name for a new WordprocessingML element or attribute `local`.
    std::string name(std::string_view local) const;
    // The qualified name of relationship attribute `local` (r:id).
    std::string rel_name(std::string_view local) const;
    // The WordprocessingML element child `local` of `parent`, or an empty node.
    pugi::xml_node child(pugi::xml_node parent, std::string_view local) const;
    // The WordprocessingML attribute `local` of `node` (w:val, w:type ...), or an empty attribute.
    pugi::xml_attribute attribute(pugi::xml_node node, std::string_view local) const;

private:
    std::string w_; // "w:" or "" for the default namespace
    std::string r_; // "r:"
};

// Throws FormatError naming `name` unless `bytes` holds an XML part that parses: well-formed XML and, when the part
// is read as UTF-8, well-formed UTF-8 of characters that XML allows (which the parser itself does not check).
void check_xml_part(const std::string& name, EntryBytes bytes);

// One XML part of the package, parsed in memory; marked dirty once changed so that only it is written anew.
class XmlPart {
public:
    // Parses `bytes` (taking ownership). Throws FormatError naming the part and the position of a syntax error, of
    // a byte that is not UTF-8 or of a character that XML does not allow.
    XmlPart(std::string name, EntryBytes bytes);
    // Parses text; for tests and for parts built in code.
    XmlPart(std::string name, std::string_view text);

    const std::string& name() const { return name_; }
    pugi::xml_node root() const { return doc_.document_element(); }
    const WordNames& names() const { return names_; }
    bool dirty() const { return dirty_; }
    void mark_dirty() { dirty_ = true; }
    // The part serialised raw in its original encoding.
    std::string serialize() const;

private:
    void check(const pugi::xml_parse_result& result);

    std::string name_;
    pugi::xml_document doc_;
    pugi::xml_encoding encoding_ = pugi::encoding_utf8;
    WordNames names_;
    std::string prolog_break_;
    bool dirty_ = false;
};

// The direct children of `parent` that are the WordprocessingML element `local`, in document order, each wrapped as
// T(node, part).
template <class T> std::vector<T> word_children(pugi::xml_node parent, XmlPart* part, std::string_view local) {
    const WordNames& w = part->names();
    std::vector<T> out;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (w.is(c, local))
            out.emplace_back(c, part);
    return out;
}

} // namespace docx
