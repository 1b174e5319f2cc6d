/*
 * Opens a Word package, finds its main document and gives access to its paragraphs, tables,
 * sections, headers, footers and notes. The constructor follows the package relationships to the
 * main part and reads that part's own relationships; later lookups resolve their targets against
 * it. Parts are parsed on first use by load_part and kept in parts_, so the nodes and part
 * pointers handed out refer to trees this object owns. Style facts are read once, on the first
 * question about stretched line breaks. save() checks the XML parts not yet loaded and passes only
 * the changed ones to the package as replacements.
 */
#include "docx/document.h"

#include "docx/errors.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace docx {
namespace {

// The same relationship type in its transitional and strict forms; the constructor accepts either.
constexpr const char* kOfficeDocument[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"};

// What tells a header from a footer: reference element, root element, relationship type suffix, label.
struct StoryKind {
    const char* reference;
    const char* root;
    const char* relationship;
    const char* label;
};
constexpr StoryKind kHeader{"headerReference", "hdr", "/header", "页眉"};
constexpr StoryKind kFooter{"footerReference", "ftr", "/footer", "页脚"};

// Drops a namespace prefix: "w:body" gives "body", and a name without a colon comes back whole.
// The view points into `qualified` and is valid only as long as that text.
std::string_view local_name(const char* qualified) {
    const char* colon = std::strchr(qualified, ':');
    return colon ? colon + 1 : qualified;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "a%20b" becomes "a b", as 2 * 16 + 0 is 32, the code of a space. A "%" without two hex digits
// after it is copied as it stands.
std::string percent_decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Changes only A to Z, so the bytes of other UTF-8 characters stay intact and the locale has no
// influence.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return out;
}

// application/xml, text/xml and every "+xml" type (WordprocessingML parts, relationships, SVG ...).
bool is_xml_content_type(std::string_view type) {
    std::string t = lower_ascii(type.substr(0, type.find(';')));
    // Cutting off parameters can leave a blank behind, as in "text/xml ; charset=utf-8", which
    // would spoil the comparison.
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.pop_back();
    return t == "application/xml" || t == "text/xml" || ends_with(t, "+xml");
}

} // namespace

// "word/document.xml" gives "word/_rels/document.xml.rels", and a part at the top level gives
// "_rels/name.rels".
std::string relationships_part_name(const std::string& part) {
    const auto slash = part.rfind('/');
    if (slash == std::string::npos)
        return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// Turns a relationship target into a part name without a leading slash. A target starting with "/"
// counts from the package root, any other from the folder of `source_part`. From
// "word/document.xml", the target "../media/a.png" is joined to "word/../media/a.png" and reduced
// to "media/a.png".
std::string resolve_target(const std::string& source_part, const std::string& target) {
    std::string path = percent_decode(target);
    if (const auto cut = path.find_first_of("#?"); cut != std::string::npos)
        path.erase(cut);
    std::string joined;
    if (!path.empty() && path.front() == '/') {
        joined = path.substr(1);
    } else {
        const auto slash = source_part.rfind('/');
        joined = (slash == std::string::npos ? std::string() : source_part.substr(0, slash + 1)) + path;
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const auto end = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            // A ".." above the package root is ignored, so the result never starts with one.
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& s : segments)
        out += (out.empty() ? "" : "/") + s;
    return out;
}

// Takes the relationships in file order. A missing attribute becomes an empty string, and only the
// exact TargetMode "External" marks a target outside the package.
std::vector<Relationship> parse_relationships(const XmlPart& part) {
    if (local_name(part.root().name()) != "Relationships")
        throw FormatError("解析部件 " + part.name() + " 失败: 根元素不是 Relationships");
    std::vector<Relationship> out;
    for (pugi::xml_node r = part.root().first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || local_name(r.name()) != "Relationship")
            continue;
        out.push_back({r.attribute("Id").value(), r.attribute("Type").value(), r.attribute("Target").value(),
                       std::string_view(r.attribute("TargetMode").value()) == "External"});
    }
    return out;
}

// Checks the package step by step and throws a FormatError naming what is absent or wrong, so a
// constructed Document has a main part and a body. The first internal relationship of the office
// document type decides which part is the main one.
Document::Document(ZipPackage package) : package_(std::move(package)) {
    if (!package_.find_entry("_rels/.rels"))
        throw FormatError("不是 Word 文档: 缺少包关系部件 _rels/.rels");
    const std::vector<Relationship> package_rels = parse_relationships(load_part("_rels/.rels"));
    std::string main_name;
    for (const auto& rel : package_rels)
        if (!rel.external && (rel.type == kOfficeDocument[0] || rel.type == kOfficeDocument[1])) {
            main_name = resolve_target("", rel.target);
            break;
        }
    if (main_name.empty())
        throw FormatError("不是 Word 文档: 包关系中没有主文档");
    if (!package_.find_entry(main_name))
        throw FormatError("不是 Word 文档: 缺少主文档部件 " + main_name);

    // The pointer stays valid while parts_ grows, because the map holds each part through a
    // unique_ptr.
    main_ = &load_part(main_name);
    const WordNames& w = main_->names();
    if (!w.is(main_->root(), "document"))
        throw FormatError("不是 Word 文档: 主文档部件 " + main_->name() + " 的根元素不是 w:document");
    body_ = w.child(main_->root(), "body");
    if (!body_)
        throw FormatError("主文档部件 " + main_->name() + " 缺少 w:body");

    // This part is optional; without it relationships_ stays empty and the document simply has no
    // linked parts.
    const std::string rels_name = relationships_part_name(main_->name());
    if (package_.find_entry(rels_name))
        relationships_ = parse_relationships(load_part(rels_name));
}

Document Document::open(const std::filesystem::path& path) {
    return Document(ZipPackage::open(path));
}

// Returns the parsed part, reading and parsing it on the first request only. The cache key is the
// name find_entry returns, not the one asked for, so names that lead to the same entry share one
// tree and its changes.
XmlPart& Document::load_part(const std::string& name) {
    const std::optional<std::string> entry = package_.find_entry(name);
    if (!entry)
        throw FormatError("缺少部件 " + name);
    auto found = parts_.find(*entry);
    if (found == parts_.end())
        found = parts_.emplace(*entry, std::make_unique<XmlPart>(*entry, package_.read(*entry))).first;
    return *found->second;
}

std::vector<Paragraph> Document::paragraphs() {
    return child_paragraphs(body_, main_);
}

std::vector<Table> Document::tables() {
    return child_tables(body_, main_);
}

// Finds the header or footer of one type that a section names itself; nullopt means it names none,
// which sections() takes as "inherit". A reference that exists but leads to no internal
// relationship, to one of the wrong kind or to a part with the wrong root throws instead.
std::optional<HeaderFooter> Document::reference(pugi::xml_node sect_pr, bool footer, std::string_view type) {
    const StoryKind& kind = footer ? kFooter : kHeader;
    const WordNames& w = main_->names();
    for (pugi::xml_node ref = sect_pr.first_child(); ref; ref = ref.next_sibling()) {
        if (!w.is(ref, kind.reference) || std::string_view(w.attribute(ref, "type").value()) != type)
            continue;
        const std::string id = ref.attribute(w.rel_name("id").c_str()).value();
        for (const auto& rel : relationships_) {
            if (rel.id != id || rel.external)
                continue;
            if (!ends_with(rel.type, kind.relationship))
                throw FormatError("关系 " + id + " 的类型不是" + kind.label);
            XmlPart& part = load_part(resolve_target(main_->name(), rel.target));
            if (!part.names().is(part.root(), kind.root))
                throw FormatError(std::string(kind.label) + "部件 " + part.name() + " 的根元素不是 w:" + kind.root);
            return HeaderFooter(&part);
        }
        throw FormatError("主文档引用的关系 " + id + " 不存在");
    }
    return std::nullopt;
}

// Gives one node per section in document order: those inside the body's direct paragraphs, each
// closing a section, then the body's own. The last may be a null node, so the result always has at
// least one element, and two paragraphs with sectPr give three sections.
std::vector<pugi::xml_node> Document::section_properties() const {
    const WordNames& w = main_->names();
    std::vector<pugi::xml_node> properties;
    for (pugi::xml_node c = body_.first_child(); c; c = c.next_sibling())
        if (w.is(c, "p"))
            if (pugi::xml_node s = w.child(w.child(c, "pPr"), "sectPr"))
                properties.push_back(s);
    // The last section's properties sit at the end of the body; without them the section still exists.
    properties.push_back(w.child(body_, "sectPr"));
    return properties;
}

// Lists the header and footer references as they are written, with the section's index and without
// inheritance. No part is loaded, and a reference without a matching internal relationship is left
// out, where reference() would throw.
std::vector<StoryReference> Document::story_references() const {
    const WordNames& w = main_->names();
    const std::vector<pugi::xml_node> properties = section_properties();
    std::vector<StoryReference> out;
    for (std::size_t section = 0; section < properties.size(); ++section) {
        for (pugi::xml_node ref = properties[section].first_child(); ref; ref = ref.next_sibling()) {
            const bool footer = w.is(ref, kFooter.reference);
            if (!footer && !w.is(ref, kHeader.reference))
                continue;
            const std::string id = ref.attribute(w.rel_name("id").c_str()).value();
            for (const auto& rel : relationships_)
                if (rel.id == id && !rel.external) {
                    out.push_back(
                        {section, footer, w.attribute(ref, "type").value(), resolve_target(main_->name(), rel.target)});
                    break;
                }
        }
    }
    return out;
}

std::vector<StoryLink> Document::story_links() const {
    static const char* const kinds[] = {"header", "footer", "footnotes", "endnotes", "comments", "glossaryDocument"};
    std::vector<StoryLink> out;
    for (const auto& rel : relationships_) {
        if (rel.external)
            continue;
        // The kind is the last segment of the type, so transitional and strict types compare
        // equal.
        const std::string kind = rel.type.substr(rel.type.rfind('/') + 1);
        bool text_part = false;
        for (const char* k : kinds)
            text_part = text_part || kind == k;
        if (!text_part)
            continue;
        const std::string name = resolve_target(main_->name(), rel.target);
        bool seen = false;
        // Several relationships may lead to the same part, which is listed once under the kind of
        // the first.
        for (const auto& link : out)
            seen = seen || link.part_name == name;
        if (!seen)
            out.push_back({kind, name});
    }
    return out;
}

// Returns the headers and footers in effect for each section. If section 0 has a header and
// section 1 only a footer, section 1 gets the header of section 0 and its own footer. Without
// `every_kind` the first-page and even-page members stay empty.
std::vector<Section> Document::sections(bool every_kind) {
    const std::vector<pugi::xml_node> properties = section_properties();

    std::vector<Section> sections;
    // Each kind is inherited on its own: a section without one of its own takes the nearest earlier section's.
    Section inherited;
    auto take = [&](std::optional<HeaderFooter>& header, std::optional<HeaderFooter>& footer, pugi::xml_node sect_pr,
                    std::string_view type) {
        // Replaced only when the section has its own, so otherwise the value from the earlier
        // section remains.
        if (auto own = reference(sect_pr, false, type))
            header = own;
        if (auto own = reference(sect_pr, true, type))
            footer = own;
    };
    for (pugi::xml_node sect_pr : properties) {
        take(inherited.header, inherited.footer, sect_pr, "default");
        if (every_kind) {
            take(inherited.first_header, inherited.first_footer, sect_pr, "first");
            take(inherited.even_header, inherited.even_footer, sect_pr, "even");
        }
        // Stores a copy of the current state, while `inherited` itself carries on to the next
        // section.
        sections.push_back(inherited);
    }
    return sections;
}

// Collects the `note` elements directly under the root of the first internal relationship whose
// type ends in `relationship`; further ones are not looked at. A document without such a
// relationship gives an empty list, but a part with the wrong root throws.
std::vector<StoryContent> Document::notes(const char* relationship, const char* root, const char* note,
                                          const char* label) {
    std::vector<StoryContent> out;
    for (const auto& rel : relationships_) {
        if (rel.external || !ends_with(rel.type, relationship))
            continue;
        XmlPart& part = load_part(resolve_target(main_->name(), rel.target));
        const WordNames& w = part.names();
        if (!w.is(part.root(), root))
            throw FormatError(std::string(label) + "部件 " + part.name() + " 的根元素不是 w:" + root);
        for (pugi::xml_node c = part.root().first_child(); c; c = c.next_sibling())
            if (w.is(c, note))
                out.emplace_back(c, &part);
        break;
    }
    return out;
}

std::vector<StoryContent> Document::footnotes() {
    return notes("/footnotes", "footnotes", "footnote", "脚注");
}

std::vector<StoryContent> Document::endnotes() {
    return notes("/endnotes", "endnotes", "endnote", "尾注");
}

// Looks up a part that the caller can do without: when the first match cannot be loaded because of
// a DocxError, the result is null, just as when there is no match.
XmlPart* Document::linked_part(const char* suffix) {
    for (const auto& rel : relationships_) {
        if (rel.external || !ends_with(rel.type, suffix))
            continue;
        try {
            return &load_part(resolve_target(main_->name(), rel.target));
        } catch (const DocxError&) {
            return nullptr;
        }
    }
    return nullptr;
}

void Document::read_styles() {
    // Set before anything is read, so a document without these parts is not searched again on each
    // call.
    styles_read_ = true;
    if (XmlPart* settings = linked_part("/settings")) {
        const WordNames& w = settings->names();
        // The option is a switch that counts as on when its element is present without a value;
        // only an explicit false, 0 or off leaves the expansion active.
        if (const pugi::xml_node option = w.child(w.child(settings->root(), "compat"), "doNotExpandShiftReturn")) {
            const std::string_view value = w.attribute(option, "val").value();
            expands_line_breaks_ = value == "false" || value == "0" || value == "off";
        }
    }
    XmlPart* styles = linked_part("/styles");
    if (!styles)
        return;
    const WordNames& w = styles->names();
    auto justification = [&](pugi::xml_node properties) {
        return std::string(w.attribute(w.child(properties, "jc"), "val").value());
    };
    default_justification_ =
        justification(w.child(w.child(w.child(styles->root(), "docDefaults"), "pPrDefault"), "pPr"));
    for (pugi::xml_node style = styles->root().first_child(); style; style = style.next_sibling()) {
        if (!w.is(style, "style") || std::string_view(w.attribute(style, "type").value()) != "paragraph")
            continue;
        StyleFacts facts{justification(w.child(style, "pPr")), w.attribute(w.child(style, "basedOn"), "val").value()};
        const std::string_view is_default = w.attribute(style, "default").value();
        if (is_default == "1" || is_default == "true" || is_default == "on")
            styles_[std::string()] = facts; // the style of a paragraph that names none
        // Of several styles with the same id the first one stays, since emplace does not
        // overwrite.
        styles_.emplace(w.attribute(style, "styleId").value(), std::move(facts));
    }
}

// Tells whether the paragraph's alignment stretches a line that ends in a manual line break. The
// alignment comes from the paragraph itself, else from its style chain, else from the document
// defaults. For a paragraph in style A without alignment, based on B with "both", the first step
// moves on to B and the second finds "both", so the answer is true.
bool Document::stretches_line_breaks(const Paragraph& paragraph) {
    if (!styles_read_)
        read_styles();
    if (!expands_line_breaks_)
        return false;
    // Compares names without their prefix, so the lookup does not depend on the prefix the
    // paragraph's part uses.
    auto local_child = [](pugi::xml_node parent, std::string_view local) {
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && local_name(c.name()) == local)
                return c;
        return pugi::xml_node();
    };
    auto value_of = [](pugi::xml_node node) -> std::string {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            if (local_name(a.name()) == "val")
                return a.value();
        return std::string();
    };
    const pugi::xml_node properties = local_child(paragraph.node(), "pPr");
    std::string jc = value_of(local_child(properties, "jc"));
    // Stays empty when the paragraph names no style, and the empty key then finds the default
    // paragraph style.
    std::string style = value_of(local_child(properties, "pStyle"));
    // The style chain, with a bound on its length against styles based on one another in a circle.
    for (int step = 0; jc.empty() && step < 32; ++step) {
        const auto found = styles_.find(style);
        if (found == styles_.end())
            break;
        jc = found->second.justification;
        // Stops at the root of the chain; going on with an empty name would look up the default
        // paragraph style, which this style is not based on.
        if (found->second.based_on.empty())
            break;
        style = found->second.based_on;
    }
    if (jc.empty())
        jc = default_justification_;
    return jc == "both" || jc == "distribute";
}

// Names the package entries that hold XML, judged by extension or by an Override in the content
// types. Names are compared in lower case but returned as the package spells them.
std::vector<std::string> Document::xml_part_names() {
    // These two count as XML even when the content types do not list them.
    std::set<std::string> xml_extensions = {"xml", "rels"};
    std::set<std::string> xml_overrides; // lower-case part names without the leading slash
    if (const auto types = package_.find_entry("[Content_Types].xml")) {
        const XmlPart& part = load_part(*types);
        for (pugi::xml_node n = part.root().first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element || !is_xml_content_type(n.attribute("ContentType").value()))
                continue;
            const std::string_view kind = local_name(n.name());
            if (kind == "Default")
                xml_extensions.insert(lower_ascii(n.attribute("Extension").value()));
            else if (kind == "Override")
                xml_overrides.insert(lower_ascii(resolve_target("", n.attribute("PartName").value())));
        }
    }
    std::vector<std::string> names;
    for (const auto& name : package_.entry_names()) {
        if (name.empty() || name.back() == '/')
            continue; // a folder entry holds no data
        const std::string lower = lower_ascii(name);
        const auto dot = lower.rfind('.');
        // A dot followed by a slash belongs to a folder name, as in "a.xml/b", and gives no
        // extension.
        const bool by_extension = dot != std::string::npos && lower.find('/', dot) == std::string::npos &&
                                  xml_extensions.count(lower.substr(dot + 1));
        if (by_extension || xml_overrides.count(lower))
            names.push_back(name);
    }
    return names;
}

// Checks come before writing, so an exception from one of them leaves the target path untouched.
void Document::save(const std::filesystem::path& path) {
    // Loaded parts were checked when they were parsed; the others are checked one at a time and dropped again.
    for (const auto& name : xml_part_names())
        if (parts_.find(name) == parts_.end())
            check_xml_part(name, package_.read(name));

    // Unchanged parts are left out, so merely reading a part does not cause it to be serialized
    // again.
    std::map<std::string, std::string> replacements;
    for (const auto& [name, part] : parts_)
        if (part->dirty())
            replacements.emplace(name, part->serialize());
    package_.save(path, replacements);
}

} // namespace docx
