#pragma once

#include "docx/paragraph.h"
#include "docx/table.h"
#include "docx/xml_part.h"
#include "docx/zip_package.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace docx {

// A header or footer part (w:hdr, w:ftr).
class HeaderFooter {
public:
    explicit HeaderFooter(XmlPart* part) : part_(part) {}

    std::vector<Paragraph> paragraphs() const { return child_paragraphs(part_->root(), part_); }
    std::vector<Table> tables() const { return child_tables(part_->root(), part_); }

private:
    XmlPart* part_;
};

// One section with its primary (default) header and footer, own or inherited from an earlier section.
struct Section {
    std::optional<HeaderFooter> header;
    std::optional<HeaderFooter> footer;
};

// One package relationship.
struct Relationship {
    std::string id;
    std::string type;
    std::string target;
    bool external = false;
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
    // Sections in document order, from paragraph-level and body-level w:sectPr. Throws DocxError when a header or
    // footer part cannot be loaded.
    std::vector<Section> sections();

    // Writes the document as a new file at `path`, which must not exist. Throws DocxError.
    void save(const std::filesystem::path& path);

    const std::string& main_part_name() const { return main_->name(); }

    // What tells a header from a footer: reference element, root element, relationship type suffix, label.
    struct StoryKind {
        const char* reference;
        const char* root;
        const char* relationship;
        const char* label;
    };

private:
    explicit Document(ZipPackage package);
    XmlPart& load_part(const std::string& name);
    std::optional<HeaderFooter> reference(pugi::xml_node sect_pr, const StoryKind& kind);

    ZipPackage package_;
    std::map<std::string, std::unique_ptr<XmlPart>> parts_; // keyed by zip entry name
    XmlPart* main_ = nullptr;
    pugi::xml_node body_;
    std::vector<Relationship> relationships_;
};

// Parses a relationships part. Throws FormatError.
std::vector<Relationship> parse_relationships(const XmlPart& part);
// The part name that `target` refers to from `source_part` (relative targets, "..", absolute "/", %XX escapes).
std::string resolve_target(const std::string& source_part, const std::string& target);
// The name of the relationships part of `part` ("" for the package's own).
std::string relationships_part_name(const std::string& part);

} // namespace docx
