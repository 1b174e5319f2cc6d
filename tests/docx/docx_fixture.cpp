/*
 * Builds small .docx packages in memory, writes them as zip files and reads entries back for
 * comparison. The XML helpers return fragments that word_package wraps into a main document
 * together with its content types and relationships. The resulting list of entries can still be
 * edited by name or extended before write_zip turns it into a file. For reading, read_raw gives
 * the bytes as they lie in the archive and read_entry the unpacked content. Failures are thrown as
 * runtime_error.
 */
#include "docx/docx_fixture.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace fixture {
namespace {

// An explicit target wins; otherwise the name comes from kind and id, so a header with id "rH1"
// becomes "headerrH1.xml". word_package uses the result for the part name, the content type and
// the relationship, which must agree.
std::string story_target(const Story& s) {
    if (!s.target.empty())
        return s.target;
    return std::string(s.footer ? "footer" : "header") + s.id + ".xml";
}

// Reads exactly `buffer.size()` bytes from an opened entry and closes it; throws when either fails.
void read_whole(zip_file_t* file, std::string& buffer, const std::string& name) {
    // Callers pass the result of zip_fopen straight in, so a failed open arrives here as null.
    if (!file)
        throw std::runtime_error("cannot open " + name);
    const zip_int64_t read = zip_fread(file, buffer.data(), buffer.size());
    // Closed before the result is checked, so the handle is released even when the read came up
    // short.
    const int closed = zip_fclose(file);
    if (read != static_cast<zip_int64_t>(buffer.size()) || closed != 0)
        throw std::runtime_error("cannot read " + name);
}

} // namespace

// Writes the entries in list order and replaces a file already at the path. Nothing reaches the
// disk until zip_close, so every earlier failure only has to discard the archive.
void write_zip(const std::filesystem::path& path, const std::vector<Entry>& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.u8string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw std::runtime_error("zip_open failed");
    for (const auto& e : entries) {
        // The last argument 0 leaves the buffer with the caller: libzip reads it during zip_close,
        // so the entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
        // A null source is turned into -1, so one check covers both failures.
        const zip_int64_t index = source ? zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                  e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0) {
            zip_discard(archive);
            throw std::runtime_error("zip_file_add failed for " + e.name);
        }
        const std::string padding(e.local_padding, '\0');
        // The zero bytes go into the local header only, which moves the entry's data further back
        // while the central directory record does not list the field. The length must fit into 16
        // bits.
        if (e.local_padding > 0 &&
            zip_file_extra_field_set(archive, static_cast<zip_uint64_t>(index), 0xA220, ZIP_EXTRA_FIELD_NEW,
                                     reinterpret_cast<const zip_uint8_t*>(padding.data()),
                                     static_cast<zip_uint16_t>(padding.size()), ZIP_FL_LOCAL) != 0) {
            zip_discard(archive);
            throw std::runtime_error("zip_file_extra_field_set failed for " + e.name);
        }
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("zip_close failed");
    }
}

// Returns the entries in archive order with their data still compressed, so a test can tell an
// entry that was copied unchanged from one that was packed again.
std::vector<RawEntry> read_raw(const std::filesystem::path& path) {
    int code = 0;
    // Discarding is enough for an archive that is only read, and it also releases it when
    // something below throws.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.u8string().c_str(), ZIP_RDONLY, &code),
                                                           &zip_discard);
    if (!archive)
        throw std::runtime_error("cannot open " + path.string());
    std::vector<RawEntry> out;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        throw std::runtime_error("cannot count the entries of " + path.string());
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            throw std::runtime_error("cannot read entry " + std::to_string(i) + " of " + path.string());
        // The buffer gets the compressed size because ZIP_FL_COMPRESSED below delivers the stored
        // bytes without unpacking; read_whole accepts only exactly that many.
        RawEntry e{st.name, st.comp_method, st.crc, st.size, std::string(st.comp_size, '\0')};
        read_whole(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED), e.compressed,
                   e.name);
        out.push_back(std::move(e));
    }
    return out;
}

std::string read_entry(const std::filesystem::path& path, const std::string& name) {
    int code = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.u8string().c_str(), ZIP_RDONLY, &code),
                                                           &zip_discard);
    if (!archive)
        throw std::runtime_error("cannot open " + path.string());
    zip_stat_t st;
    if (zip_stat(archive.get(), name.c_str(), 0, &st) != 0)
        throw std::runtime_error("no entry " + name);
    // Here the unpacked size is right, since zip_fopen without flags decompresses.
    std::string content(st.size, '\0');
    read_whole(zip_fopen(archive.get(), name.c_str(), 0), content, name);
    return content;
}

// Each story needs three things that match: an override in the content types, a relationship from
// the main document, and the part itself. The body is inserted as it is, so it must already be
// valid XML.
std::vector<Entry> word_package(const std::string& body, const std::vector<Story>& stories) {
    std::string types = kDeclaration +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                        "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-"
                        "officedocument.wordprocessingml.document.main+xml\"/>";
    std::string rels = kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                      "relationships\">";
    // Collected apart, because the content types and relationships that come first in the package
    // are complete only after the loop.
    std::vector<Entry> parts;
    for (const auto& s : stories) {
        const std::string target = story_target(s);
        const char* kind = s.footer ? "footer" : "header";
        types += "<Override PartName=\"/word/" + target +
                 "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." + kind + "+xml\"/>";
        rels += "<Relationship Id=\"" + s.id +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind +
                "\" Target=\"" + target + "\"/>";
        const char* root = s.footer ? "w:ftr" : "w:hdr";
        parts.push_back(
            {"word/" + target, kDeclaration + "<" + root + " " + kNamespaces + ">" + s.inner + "</" + root + ">"});
    }
    types += "</Types>";
    rels += "</Relationships>";

    // The document's relationships part is present even without stories, so add_linked_part has a
    // place to insert into.
    std::vector<Entry> entries = {
        {"[Content_Types].xml", types},
        {"_rels/.rels", kDeclaration +
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml",
         kDeclaration + "<w:document " + kNamespaces + "><w:body>" + body + "</w:body></w:document>"},
        {"word/_rels/document.xml.rels", rels},
    };
    entries.insert(entries.end(), parts.begin(), parts.end());
    return entries;
}

// Sets the flag in both kinds of header so that they agree, and leaves the data itself
// unencrypted. The OR keeps the other flags: 0x08 becomes 0x09.
std::string marked_encrypted(std::string zip_bytes) {
    // General purpose flags: 6 bytes into a local header, 8 into a central directory record; bit 0 is encryption.
    for (auto at = zip_bytes.find("PK\x03\x04"); at != std::string::npos; at = zip_bytes.find("PK\x03\x04", at + 4))
        zip_bytes[at + 6] = static_cast<char>(zip_bytes[at + 6] | 1);
    for (auto at = zip_bytes.find("PK\x01\x02"); at != std::string::npos; at = zip_bytes.find("PK\x01\x02", at + 4))
        zip_bytes[at + 8] = static_cast<char>(zip_bytes[at + 8] | 1);
    return zip_bytes;
}

// The reference points into the vector, so adding or removing entries can invalidate it.
Entry& entry_named(std::vector<Entry>& entries, const std::string& name) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
    if (found == entries.end())
        throw std::runtime_error("no entry " + name + " in the package");
    return *found;
}

Entry& document_part(std::vector<Entry>& entries) {
    return entry_named(entries, "word/document.xml");
}

// The given text replaces the whole part, XML declaration included, while the content types and
// relationships stay intact. This allows a main document that is malformed or has the wrong root.
std::vector<Entry> package_with_document(const std::string& xml) {
    std::vector<Entry> entries = word_package("");
    document_part(entries).content = xml;
    return entries;
}

// A kind other than "ftr" gives a header reference. Ids are not checked against the package, so a
// reference to a missing relationship can be built on purpose.
std::string section_properties(const std::vector<Reference>& references) {
    std::string out = "<w:sectPr>";
    for (const auto& r : references)
        out += std::string("<w:") + (r.kind == "ftr" ? "footerReference" : "headerReference") + " w:type=\"" + r.type +
               "\" r:id=\"" + r.id + "\"/>";
    return out + "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
}

// The text is not escaped, so "&" or "<" must be passed as entities.
std::string paragraph(const std::string& text) {
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// The target is relative to the word folder: "footnotes.xml" is stored as "word/footnotes.xml".
// Throws if either of the two entries to be extended is absent.
void add_linked_part(std::vector<Entry>& package, const std::string& id, const std::string& kind,
                     const std::string& target, const std::string& content) {
    auto insert_before = [&](const std::string& entry, const std::string& closing, const std::string& text) {
        for (Entry& e : package)
            if (e.name == entry) {
                // Inserting before the last closing tag keeps the new element inside the root,
                // after those already there.
                e.content.insert(e.content.rfind(closing), text);
                return;
            }
        throw std::runtime_error("no entry " + entry);
    };
    insert_before("[Content_Types].xml", "</Types>",
                  "<Override PartName=\"/word/" + target +
                      "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." + kind +
                      "+xml\"/>");
    insert_before("word/_rels/document.xml.rels", "</Relationships>",
                  "<Relationship Id=\"" + id +
                      "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind +
                      "\" Target=\"" + target + "\"/>");
    package.push_back({"word/" + target, content});
}

std::vector<Entry> unfilled_places_package() {
    const std::string text_box =
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>" +
        paragraph("框内：{客户名称}") + "</w:txbxContent></wps:txbx></w:drawing></mc:Choice></mc:AlternateContent>" +
        "</w:r></w:p>";
    // The first placeholder is divided between two runs, "{客户" and "名称}", so it shows up only when
    // the text of the runs is joined. A second, whole one follows in the same paragraph.
    const std::string split = "<w:p><w:r><w:t>{客户</w:t></w:r><w:r><w:t>名称}与{客户名称}</w:t></w:r></w:p>";
    std::vector<Entry> entries =
        word_package(paragraph("甲方：{客户名称}") + split + paragraph("电话：{{客户电话}}") + text_box);
    // Only the relationship is added; the content type of the footnotes comes from the package's
    // default for the xml extension.
    for (Entry& e : entries)
        if (e.name == "word/_rels/document.xml.rels")
            e.content.insert(e.content.rfind("</Relationships>"),
                             "<Relationship Id=\"rFn\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/footnotes\" Target=\"footnotes.xml\"/>");
    entries.push_back({"word/footnotes.xml", kDeclaration + "<w:footnotes " + kNamespaces +
                                                 "><w:footnote w:id=\"1\">" + paragraph("脚注：{客户名称}、{客户名称}") +
                                                 "</w:footnote></w:footnotes>"});
    return entries;
}

} // namespace fixture
