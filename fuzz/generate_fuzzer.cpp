// Feeds arbitrary bytes as a template to document generation: open, traversal, diagnostics and save.
// An input that starts like a zip file is the template itself; any other input becomes word/document.xml of a
// well-formed package with a header and a footer, so that mutations reach the XML side past the zip checksums.

#include "generation/document_generation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

namespace fs = std::filesystem;

namespace {

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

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
const char* const kDocumentRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
    "Target=\"header1.xml\"/><Relationship Id=\"rF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/footer\" Target=\"footer1.xml\"/></Relationships>";
const char* const kHeader =
    "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r><w:t>{x}</w:t></w:r>"
    "</w:p></w:hdr>";
const char* const kFooter =
    "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r><w:t>{</w:t></w:r>"
    "<w:r><w:t>x}</w:t></w:r></w:p></w:ftr>";

bool write_package(const fs::path& path, const std::string& document) {
    const std::vector<std::pair<const char*, std::string>> entries = {{"_rels/.rels", kRels},
                                                                      {"word/document.xml", document},
                                                                      {"word/_rels/document.xml.rels", kDocumentRels},
                                                                      {"word/header1.xml", kHeader},
                                                                      {"word/footer1.xml", kFooter}};
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source || zip_file_add(archive, name, source, 0) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(zip_name_locate(archive, name, 0)), ZIP_CM_STORE,
                                 0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = work_folder();
    const fs::path template_path = folder / "template.docx";
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        std::ofstream out(template_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    } else if (!write_package(template_path, std::string(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    generation::GenerationRequest request;
    request.project_id = "P";
    request.template_name = "template.docx";
    request.template_path = template_path;
    request.save_path = (folder / "out").string();
    request.project_name = "项目";
    request.variables = {{"{x}", "值\t\n"}, {"a", "b"}, {"e", ""}, {"b", "{x}"}};
    request.cli_mode = false;

    NullBuffer null_buffer;
    std::ostream sink(&null_buffer);
    generation::generate_document(request, sink, [] { return std::time_t(0); });

    std::error_code ignored;
    fs::remove_all(folder / "out", ignored);
    return 0;
}
