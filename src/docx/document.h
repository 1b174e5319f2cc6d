#pragma once

#include "docx/paragraph.h"
#include "docx/story.h"
#include "docx/table.h"
#include "docx/xml_part.h"
#include "docx/zip_package.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

// A header or footer part (w:hdr, w:ftr).
class HeaderFooter {
public:
    explicit HeaderFooter(XmlPart* part) : part_(part) {}

    std::vector<Paragraph> paragraphs() const { return child_paragraphs(part_->root(), part_); }
    std::vector<Table> tables() const { return child_tables(part_->root(), part_); }
    // Its text boxes, at any depth but not inside another text box.
    std::vector<TextBox> text_boxes() const { return docx::text_boxes(part_->root(), part_); }
    // The part that holds the story.
    XmlPart& part() const { return *part_; }

private:
    XmlPart* part_;
};

// One section with its primary (default) header and footer, own or inherited from an earlier section.
struct Section {
    std::optional<HeaderFooter> header;
    std::optional<HeaderFooter> footer;
    // The first-page and even-page ones, own or inherited alike; found only when every kind is asked for.
    std::optional<HeaderFooter> first_header;
    std::optional<HeaderFooter> first_footer;
    std::optional<HeaderFooter> even_header;
    std::optional<HeaderFooter> even_footer;
};

// One package relationship.
struct Relationship {
    std::string id;
    std::string type;
    std::string target;
    bool external = false;
};

// A header or footer reference of one section, whatever its type.
struct StoryReference {
    std::size_t section = 0; // position of the section in document order
    bool footer = false;
    std::string type;      // "default", "first", "even" as written
    std::string part_name; // the part the reference leads to
};

// A part that holds document text and that the main part links to: header, footer, footnotes, endnotes, comments or
// glossaryDocument (the relationship type's last segment).
struct StoryLink {
    std::string kind;
    std::string part_name;
};

// A word-processing document held in memory. The main part is found through the package relationships, headers
// and footers through the main part's relationships. Saving writes only the parts that changed anew.
class Document {
public:
    // Reads and opens the file at `path`, read-only. Throws DocxError.
    static Document open(const std::filesystem::path& path);

    // Paragraphs that are direct children of the body, in document order.
    std::vector<Paragraph> paragraphs();
    // Tables that are direct children of the body, in document order.
    std::vector<Table> tables();
    // The body's text boxes, at any depth but not inside another text box.
    std::vector<TextBox> text_boxes() { return docx::text_boxes(body_, main_); }
    // Sections in document order, from paragraph-level and body-level w:sectPr, with their primary headers and
    // footers; with `every_kind` also their first-page and even-page ones. Throws DocxError when a header or footer
    // part cannot be loaded.
    std::vector<Section> sections(bool every_kind = false);
    // The footnotes (endnotes) in the order of their part, separators included; none when the main part links no
    // such part. Throws DocxError when the part cannot be loaded or is not a footnotes (endnotes) part.
    std::vector<StoryContent> footnotes();
    std::vector<StoryContent> endnotes();

    // True when Word stretches the line before a line break in the paragraph: it is justified (w:jc both or
    // distribute, set on it or through its paragraph style and the styles it is based on, or the document's default
    // paragraph properties) and the settings do not turn that off (w:doNotExpandShiftReturn). A styles or settings
    // part that cannot be read counts as absent.
    bool stretches_line_breaks(const Paragraph& paragraph);

    // Writes the document as a new file at `path`, which must not exist. Every XML part that is copied unchanged
    // is checked first (it must parse), so a document that Word could not read is never written. Throws DocxError.
    void save(const std::filesystem::path& path);
    // Entry names of the parts that hold XML, in archive order: by content type ([Content_Types].xml) or by the
    // extensions .xml and .rels.
    std::vector<std::string> xml_part_names();

    const std::string& main_part_name() const { return main_->name(); }
    XmlPart& main_part() { return *main_; }
    // Every header and footer reference of every section, in document order; references whose relationship is
    // missing or external are left out. Loads no part.
    std::vector<StoryReference> story_references() const;
    // The text-holding parts the main part links to, in relationship order, each once. Loads no part.
    std::vector<StoryLink> story_links() const;
    // The XML part `name`, parsed on first use and shared with every other access. Throws DocxError.
    XmlPart& xml_part(const std::string& name) { return load_part(name); }

private:
    explicit Document(ZipPackage package);
    XmlPart& load_part(const std::string& name);
    // The header (or footer) of type `type` that `sect_pr` references itself, if any. Throws DocxError.
    std::optional<HeaderFooter> reference(pugi::xml_node sect_pr, bool footer, std::string_view type);
    std::vector<StoryContent> notes(const char* relationship, const char* root, const char* note, const char* label);
    // The part the main part links to with a relationship type ending in `suffix`, or null when there is none or it
    // cannot be read.
    XmlPart* linked_part(const char* suffix);
    struct StyleFacts {
        std::string justification; // w:jc of the style's own paragraph properties
        std::string based_on;
    };
    void read_styles();
    std::vector<pugi::xml_node> section_properties() const;

    ZipPackage package_;
    std::map<std::string, std::unique_ptr<XmlPart>> parts_; // keyed by zip entry name
    XmlPart* main_ = nullptr;
    pugi::xml_node body_;
    std::vector<Relationship> relationships_;
    bool styles_read_ = false;
    bool expands_line_breaks_ = true;
    std::string default_justification_; // of the document defaults and the default paragraph style
    std::map<std::string, StyleFacts> styles_;
};

// Parses a relationships part. Throws FormatError.
std::vector<Relationship> parse_relationships(const XmlPart& part);
// The part name that `target` refers to from `source_part` (relative targets, "..", absolute "/", %XX escapes).
std::string resolve_target(const std::string& source_part, const std::string& target);
// The name of the relationships part of `part` ("" for the package's own).
std::string relationships_part_name(const std::string& part);

} // namespace docx
