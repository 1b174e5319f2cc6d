#include "generation/pdf_export.h"

#include "common/file_util.h"
#include "common/process.h"
#include "common/system_error_text.h"
#include "generation/document_generation.h"
#include "generation/output_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace generation {
namespace {

// A private folder under the system's temporary folder, removed with its content at the end.
class StagingFolder {
public:
    StagingFolder() {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        path_ = fileutil::create_private_folder(ec ? fs::path("/tmp") : base, "quorvane-pdf-", error_);
    }
    ~StagingFolder() {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const fs::path& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    fs::path path_;
    std::string error_;
};

// "file://" and the path with every byte outside the unreserved set percent-encoded. A Windows path is written with
// forward slashes after a slash of its own, its drive letter's colon kept: "file:///C:/...".
std::string file_url(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    std::string text = path.generic_u8string();
    const bool drive = text.size() >= 2 && text[1] == ':';
    if (drive)
        text.insert(0, "/");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':' && drive && i == 2) {
            url += ':';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// A whole PDF: its header at the start and its end-of-file marker near the end. A run killed while writing leaves a
// file without the marker.
bool is_complete_pdf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    char head[5] = {};
    if (!in.read(head, sizeof head) || std::string(head, sizeof head) != "%PDF-")
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff tail_size = std::min<std::streamoff>(size, 1024);
    in.seekg(size - tail_size);
    std::string tail(static_cast<std::size_t>(tail_size), '\0');
    if (!in.read(tail.data(), tail_size))
        return false;
    return tail.find("%%EOF") != std::string::npos;
}

std::string describe(const std::error_code& ec) {
    return fileutil::error_reason(ec);
}

// Why a document has no PDF after the run.
std::string failure_reason(const process::Outcome& outcome, std::chrono::milliseconds limit, bool file_left) {
    switch (outcome.kind) {
    case process::Outcome::FailedToStart:
        return "无法启动 LibreOffice: " + outcome.error;
    case process::Outcome::TimedOut:
        return "LibreOffice 超过 " + std::to_string((limit.count() + 999) / 1000) + " 秒仍未完成，已终止";
    case process::Outcome::Signalled:
        return "LibreOffice 异常退出（信号 " + std::to_string(outcome.signal) + "）";
    case process::Outcome::Exited:
        break;
    }
    if (file_left)
        return "LibreOffice 生成的 PDF 不完整";
    if (outcome.exit_code != 0)
        return "LibreOffice 转换失败（退出码 " + std::to_string(outcome.exit_code) + "）";
    return "LibreOffice 未生成 PDF 文件";
}

// Copies the finished PDF into a temporary file of the document's folder, then gives it its name there without
// replacing anything: the rename cannot cross file systems, and a name taken meanwhile gets the next number.
fs::path publish_pdf(const fs::path& pdf, const fs::path& docx) {
    const fs::path folder = docx.parent_path().empty() ? fs::path(".") : docx.parent_path();
    return write_new_file(folder, docx.stem().string() + ".pdf", [&](const fs::path&, const fs::path& temporary) {
        fs::copy_file(pdf, temporary, fs::copy_options::overwrite_existing);
    });
}

} // namespace

std::optional<fs::path> find_libreoffice() {
    for (const char* name : {"soffice", "libreoffice"})
        if (auto found = process::find_on_path(name))
            return found;
    for (const auto& candidate : process::usual_libreoffice_locations()) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}

std::chrono::milliseconds pdf_time_limit(std::size_t document_count) {
    return std::chrono::seconds(60) + std::chrono::seconds(10) * static_cast<long>(document_count);
}

std::vector<PdfResult> export_pdfs(const std::vector<fs::path>& documents, const PdfExportOptions& options) {
    std::vector<PdfResult> results;
    for (const auto& docx : documents)
        results.push_back({docx, false, {}, {}});
    if (documents.empty())
        return results;

    fs::path converter = options.converter;
    if (converter.empty()) {
        const auto found = find_libreoffice();
        if (!found) {
            for (auto& result : results)
                result.reason = "未找到 LibreOffice";
            return results;
        }
        converter = *found;
    }

    StagingFolder staging;
    if (staging.path().empty()) {
        for (auto& result : results)
            result.reason = "无法创建临时文件夹: " + staging.error();
        return results;
    }
    const fs::path in = staging.path() / "in";
    const fs::path out = staging.path() / "out";
    const fs::path profile = staging.path() / "profile";

    // Documents of different projects can share a name: each is converted under its own number.
    std::vector<std::size_t> converted;
    std::vector<std::string> args = {"-env:UserInstallation=" + file_url(profile),
                                     "--headless",
                                     "--invisible",
                                     "--nocrashreport",
                                     "--nodefault",
                                     "--nolockcheck",
                                     "--nologo",
                                     "--norestore",
                                     "--convert-to",
                                     "pdf:writer_pdf_Export",
                                     "--outdir",
                                     out.string()};
    std::error_code ec;
    fs::create_directories(in, ec);
    fs::create_directories(out, ec);
    for (std::size_t i = 0; i < documents.size(); ++i) {
        std::error_code status_ec;
        if (!fs::is_regular_file(documents[i], status_ec)) {
            results[i].reason = "文档不存在";
            continue;
        }
        const fs::path copy = in / (std::to_string(i) + ".docx");
        std::error_code copy_ec;
        fs::copy_file(documents[i], copy, copy_ec);
        if (copy_ec) {
            results[i].reason = "无法复制文档到临时文件夹: " + describe(copy_ec);
            continue;
        }
        converted.push_back(i);
        args.push_back(copy.string());
    }
    if (converted.empty())
        return results;

    process::Options run_options;
    run_options.time_limit = options.time_limit ? *options.time_limit : pdf_time_limit(converted.size());
    run_options.while_waiting = options.while_waiting;
    const process::Outcome outcome = process::run(converter, args, run_options);

    for (const std::size_t i : converted) {
        PdfResult& result = results[i];
        const fs::path pdf = out / (std::to_string(i) + ".pdf");
        if (!is_complete_pdf(pdf)) {
            std::error_code exists_ec;
            result.reason = failure_reason(outcome, run_options.time_limit, fs::exists(pdf, exists_ec));
            continue;
        }
        try {
            result.pdf = publish_pdf(pdf, documents[i]);
            result.ok = true;
        } catch (const fs::filesystem_error& e) {
            result.reason = "无法保存 PDF 到 " + documents[i].parent_path().string() + ": " + describe(e.code());
        } catch (const std::exception& e) {
            result.reason = std::string("无法保存 PDF: ") + e.what();
        }
    }
    return results;
}

} // namespace generation
