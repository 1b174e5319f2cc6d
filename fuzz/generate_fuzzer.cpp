// Feeds arbitrary bytes as a template to document generation: open, traversal, diagnostics and save.
// An input that starts like a zip file is the template itself; any other input becomes word/document.xml of a
// well-formed package with a header and a footer, so that mutations reach the XML side past the zip checksums.
// A generation that reports success must have written a package whose every XML part parses and is UTF-8; one
// that reports failure must have written nothing. Either breach aborts, so the fuzzer reports it.

#include "common/unicode_text.h"
#include "generation/document_generation.h"

#include <pugixml.hpp>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Discards output. With no buffer set, characters arrive through overflow, and returning the
// character instead of end-of-file reports success, so the stream using it does not go into a
// failed state.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

// The static is initialised on the first call and kept for the process, so all inputs share one
// folder. mkdtemp fills in the X characters in place with a unique name, which keeps fuzzers
// running side by side apart.
const fs::path& work_folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "quorvane-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

const char* const kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
// Targets are relative to the word folder. The header and footer come into play only when the
// fuzzed document.xml refers to the ids rH and rF.
const char* const kDocumentRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
    "Target=\"header1.xml\"/><Relationship Id=\"rF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/footer\" Target=\"footer1.xml\"/></Relationships>";
const char* const kHeader =
    "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r><w:t>{x}</w:t></w:r>"
    "</w:p></w:hdr>";
// The footer splits the name {x} over two runs, "{" and "x}", while the header holds it in one, so
// both forms can be met in a single input.
const char* const kFooter =
    "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r><w:t>{</w:t></w:r>"
    "<w:r><w:t>x}</w:t></w:r></w:p></w:ftr>";

// Builds the template around `document` and returns false when libzip refuses any step. The
// entries must live until zip_close, because the sources only borrow their bytes and are read at
// that point.
bool write_package(const fs::path& path, const std::string& document) {
    const std::vector<std::pair<const char*, std::string>> entries = {{"_rels/.rels", kRels},
                                                                      {"word/document.xml", document},
                                                                      {"word/_rels/document.xml.rels", kDocumentRels},
                                                                      {"word/header1.xml", kHeader},
                                                                      {"word/footer1.xml", kFooter}};
    int code = 0;
    // ZIP_TRUNCATE ignores what the previous input left in the same file, so each package starts
    // with no entries.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name, source, 0) : -1;
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
            // Once zip_file_add has succeeded the archive owns the source, so it is freed by hand
            // only when adding failed.
            if (index < 0)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The file is written during zip_close. When that fails the archive is still open and has to
    // be discarded to release it.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

// The message goes to standard error before abort, whose signal the fuzzer records as a crash of
// the current input.
[[noreturn]] void breach(const std::string& what) {
    std::fprintf(stderr, "generate_fuzzer: %s\n", what.c_str());
    std::abort();
}

bool is_xml_name(const std::string& name) {
    auto ends_with = [&](const char* suffix) {
        // The length test comes first so that the subtraction cannot wrap for a name shorter than
        // the suffix. For "a.xml" and ".xml" the comparison starts at 5 - 4 = 1.
        const std::size_t n = std::char_traits<char>::length(suffix);
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    return ends_with(".xml") || ends_with(".rels");
}

// Every .xml and .rels entry of the written package inflates, parses and, when read as UTF-8, is UTF-8.
void check_output(const fs::path& path) {
    int code = 0;
    // ZIP_CHECKCONS adds stricter consistency checks on opening, so a damaged archive structure is
    // already a breach here.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
        breach("output is no zip archive: " + path.string());
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        breach("output has no entry count");
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // libzip marks in `valid` which fields it has filled in; the name and the size are both
        // used below.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            breach("output entry without status");
        if (!is_xml_name(st.name))
            continue;
        std::string bytes(st.size, '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file)
            breach(std::string("output entry cannot be opened: ") + st.name);
        // The buffer has exactly the stated size, so the first read must fill it and the one-byte
        // read after it must return 0. Together they catch entries that are shorter or longer than
        // declared, and read errors, which give -1.
        const zip_int64_t read = zip_fread(file, bytes.data(), bytes.size());
        char extra = 0;
        const zip_int64_t after = zip_fread(file, &extra, 1);
        if (zip_fclose(file) != 0 || read != static_cast<zip_int64_t>(bytes.size()) || after != 0)
            breach(std::string("output entry cannot be read: ") + st.name);
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
        if (!parsed || !doc.document_element())
            breach(std::string("output part does not parse: ") + st.name + ": " + parsed.description());
        // pugixml detects the encoding but does not validate UTF-8, hence the separate check. A
        // part in another encoding is left out, since its bytes need not be valid UTF-8.
        if (parsed.encoding == pugi::encoding_utf8 && !text::is_valid_utf8(bytes))
            breach(std::string("output part is not UTF-8: ") + st.name);
    }
    // Nothing was changed in the archive, so it is dropped rather than closed with a write.
    zip_discard(archive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = work_folder();
    const fs::path template_path = folder / "template.docx";
    // The size test guards the two byte reads and lets empty input through to the wrapping branch.
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        std::ofstream out(template_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        // The flush brings buffered write errors to light; the stream is then closed at the end of
        // this block, before generation opens the file.
        if (!out.flush())
            breach("cannot write the template");
    } else if (!write_package(template_path, std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    generation::GenerationRequest request;
    request.project_id = "P";
    request.template_name = "template.docx";
    request.template_path = template_path;
    request.save_path = (folder / "out").string();
    request.project_name = "项目";
    // The values hold a tab and a newline, an empty text, and for "b" the text "{x}", which is
    // itself the name of another variable. The value of "a" is likewise the name "b", so
    // replacements can produce text that looks replaceable.
    request.variables = {{"{x}", "值\t\n"}, {"a", "b"}, {"e", ""}, {"b", "{x}"}};
    request.cli_mode = false;

    NullBuffer null_buffer;
    std::ostream sink(&null_buffer);
    // The clock stands still at 0, so a recorded input does not depend on the time of day when it
    // is run again.
    const auto result = generation::generate_document(request, sink, [] { return std::time_t(0); });

    std::size_t written = 0;
    std::error_code error;
    // When the output folder was not created, opening it sets `error` and the loop does not run,
    // leaving the count at 0.
    for (fs::recursive_directory_iterator it(folder / "out", error), end; !error && it != end; it.increment(error))
        written += it->is_regular_file() ? 1 : 0;
    if (result.first) {
        // The output folder starts out empty for each input, so a success must leave exactly one
        // file, whose path is in result.second.
        if (written != 1)
            breach("success with " + std::to_string(written) + " files written");
        check_output(result.second);
    } else if (written != 0) {
        breach("failure that left " + std::to_string(written) + " files behind: " + result.second);
    }
    // A leftover file would be counted against the next input, so failing to clear the folder
    // stops the run. A folder that does not exist is no error.
    fs::remove_all(folder / "out", error);
    if (error)
        breach("cannot clear the output folder: " + error.message());
    return 0;
}
