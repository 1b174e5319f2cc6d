#pragma once

// Builds small .docx packages in code and reads zip archives back raw, for the docx and generation tests.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

inline const std::string kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
inline const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// One zip entry to write; `stored` writes it uncompressed; `local_padding` bytes of a padding extra field (id
// 0xA220) go into its local header only, as some word processors write them.
struct Entry {
    std::string name;
    std::string content;
    bool stored = false;
    std::size_t local_padding = 0;
};

// One zip entry as found in an archive: the compressed bytes exactly as stored.
struct RawEntry {
    std::string name;
    std::int32_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::string compressed;
};

// A header or footer of the package: relationship id, and the inner XML of w:hdr or w:ftr.
struct Story {
    std::string id;
    bool footer = false;
    std::string inner;
    std::string target = ""; // part name relative to word/; "" gives header<id>.xml / footer<id>.xml
};

void write_zip(const std::filesystem::path& path, const std::vector<Entry>& entries);
std::vector<RawEntry> read_raw(const std::filesystem::path& path);
// The inflated content of one entry; throws when absent.
std::string read_entry(const std::filesystem::path& path, const std::string& name);

// A whole word-processing package whose body holds `body` and with the given headers and footers.
std::vector<Entry> word_package(const std::string& body, const std::vector<Story>& stories = {});
// The bytes of a zip archive with every entry flagged as encrypted, in its local header and its central directory
// record, as if it needed a password.
std::string marked_encrypted(std::string zip_bytes);
// The entry of `entries` named `name`; throws when there is none.
Entry& entry_named(std::vector<Entry>& entries, const std::string& name);
// The main document part ("word/document.xml") of a package's entries.
Entry& document_part(std::vector<Entry>& entries);
// A package without headers or footers whose main document part holds exactly `xml`.
std::vector<Entry> package_with_document(const std::string& xml);
// A sectPr that references the given header and footer relationships as `default` unless a type is given, e.g.
// section_properties({{"default","hdr","rH1"}}).
struct Reference {
    std::string type;
    std::string kind; // "hdr" or "ftr"
    std::string id;
};
std::string section_properties(const std::vector<Reference>& references);
// "<w:p><w:r><w:t>text</w:t></w:r></w:p>"
std::string paragraph(const std::string& text);
// Adds a part the main part links to with relationship `id`: `kind` names the relationship and the content type
// ("footnotes", "endnotes", "settings", "styles"); `content` is the whole part.
void add_linked_part(std::vector<Entry>& package, const std::string& id, const std::string& kind,
                     const std::string& target, const std::string& content);

// A template that generation fills with {"{客户名称}": value} and that still holds, after filling: the name in a text
// box, the name in a footnote, the name split over two runs beside a whole one, and the placeholder "{{客户电话}}".
std::vector<Entry> unfilled_places_package();

} // namespace fixture
