/*
 * Reads a whole zip package into memory and then tests those entries that count as XML. An archive
 * that cannot be opened ends the check with one problem, while a bad entry is noted and the rest
 * are still examined. Which entries are XML is known only after the content types have been read,
 * hence the two passes. A second helper lists a folder tree in a stable order for comparison.
 */
#include "generation/package_check.h"

#include "common/unicode_text.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// Changes ASCII letters only and leaves the bytes of multi-byte characters alone, so
// "Word/Document.XML" becomes "word/document.xml" in any locale.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool ends_with(const std::string& s, const std::string& suffix) {
    // The length test must come first: the subtraction is unsigned and would wrap for a string
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::vector<std::string> xml_problems(const fs::path& path) {
    int code = 0;
    // ZIP_CHECKCONS makes opening fail when the archive's headers disagree. zip_discard closes
    // without writing anything back, and unique_ptr skips it when the open returned null.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(path.u8string().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code), &zip_discard);
    if (!archive)
        return {"not a zip archive (" + std::to_string(code) + ")"};
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::map<std::string, std::string> contents;
    std::vector<std::string> problems;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            problems.push_back("entry " + std::to_string(i) + " has no status");
            continue;
        }
        // The buffer has the uncompressed size, so a read that returns fewer bytes, or -1 on
        // error, is reported below.
        std::string bytes(st.size, '\0');
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0), &zip_fclose);
        if (!file || zip_fread(file.get(), bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size())) {
            problems.push_back(std::string(st.name) + " cannot be read");
            continue;
        }
        contents[st.name] = std::move(bytes);
    }
    // These two count even when the content types are absent or do not parse. That entry itself
    // ends in .xml, so its own parse error is reported by the last loop.
    std::set<std::string> xml_extensions = {"xml", "rels"};
    std::set<std::string> xml_names;
    pugi::xml_document types;
    if (contents.count("[Content_Types].xml") &&
        types.load_buffer(contents["[Content_Types].xml"].data(), contents["[Content_Types].xml"].size())) {
        for (pugi::xml_node n : types.document_element().children()) {
            const std::string type = lower(n.attribute("ContentType").value());
            if (!ends_with(type, "+xml") && type != "application/xml" && type != "text/xml")
                continue;
            xml_extensions.insert(lower(n.attribute("Extension").value()));
            const std::string part = n.attribute("PartName").value();
            // Part names start with a slash and zip entries do not: "/word/document.xml" is stored
            // as "word/document.xml".
            if (!part.empty())
                xml_names.insert(lower(part.substr(1)));
        }
    }
    for (const auto& [name, bytes] : contents) {
        const std::string l = lower(name);
        const auto dot = l.rfind('.');
        if (!xml_names.count(l) && (dot == std::string::npos || !xml_extensions.count(l.substr(dot + 1))))
            continue;
        pugi::xml_document doc;
        const auto parsed = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
        // The parser detects the encoding but does not validate UTF-8, so bytes it took as UTF-8
        // need the extra check. An empty XML entry fails here for want of a root element.
        if (!parsed || !doc.document_element())
            problems.push_back(name + ": " + parsed.description());
        else if (parsed.encoding == pugi::encoding_utf8 && !text::is_valid_utf8(bytes))
            problems.push_back(name + ": not UTF-8");
    }
    return problems;
}

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& e : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(e.path(), folder).string());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testing_support
