#include "generation/pdf_export.h"

#include "common/file_util.h"
#include "common/new_file.h"
#include "common/process.h"
#include "common/system_error_text.h"
#include "generation/document_generation.h"
#include "generation/output_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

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
    case process::Outcome::Cancelled:
        return "已取消";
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
    return fileutil::write_new_file(folder, docx.stem().string() + ".pdf", "项目文件夹",
                                    [&](const fs::path&, const fs::path& temporary) {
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

std::size_t pdf_processes() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, 4);
}

namespace {

// One LibreOffice process and the documents it converts, in order.
struct Conversion {
    std::vector<std::size_t> documents;
    fs::path out;
    std::chrono::milliseconds limit{0};
    std::chrono::steady_clock::time_point deadline;
    std::unique_ptr<process::Child> child;
    std::size_t next = 0; // the first of `documents` not yet done
    bool running = false;
};

} // namespace

std::vector<PdfResult> export_pdfs(const std::vector<fs::path>& documents, const PdfExportOptions& options) {
    std::vector<PdfResult> results;
    std::vector<bool> done(documents.size(), false);
    for (const auto& docx : documents)
        results.push_back({docx, false, {}, {}, false});
    std::size_t done_count = 0;
    std::size_t emitted = 0;
    auto settle = [&](std::size_t i) {
        done[i] = true;
        ++done_count;
    };
    auto report = [&] {
        while (emitted < results.size() && done[emitted]) {
            if (options.on_result)
                options.on_result(results[emitted]);
            ++emitted;
        }
    };
    auto fail_all = [&](const std::string& reason) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            results[i].reason = reason;
            settle(i);
        }
        report();
        return results;
    };
    if (documents.empty())
        return results;

    fs::path converter = options.converter;
    if (converter.empty()) {
        const auto found = find_libreoffice();
        if (!found)
            return fail_all("未找到 LibreOffice");
        converter = *found;
    }

    StagingFolder staging;
    if (staging.path().empty())
        return fail_all("无法创建临时文件夹: " + staging.error());
    const fs::path in = staging.path() / "in";
    std::error_code ec;
    fs::create_directories(in, ec);

    // Documents of different projects can share a name: each is converted under its own number.
    std::vector<std::size_t> converted;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        std::error_code status_ec;
        if (!fs::is_regular_file(documents[i], status_ec)) {
            results[i].reason = "文档不存在";
            settle(i);
            continue;
        }
        std::error_code copy_ec;
        fs::copy_file(documents[i], in / (std::to_string(i) + ".docx"), copy_ec);
        if (copy_ec) {
            results[i].reason = "无法复制文档到临时文件夹: " + describe(copy_ec);
            settle(i);
            continue;
        }
        converted.push_back(i);
    }
    report();
    if (converted.empty())
        return results;

    // Consecutive shares, so each process works through its documents in their order.
    const std::size_t wanted = options.processes ? options.processes : pdf_processes();
    const std::size_t count = std::min(wanted, converted.size());
    std::vector<Conversion> conversions(count);
    for (std::size_t k = 0, from = 0; k < count; ++k) {
        const std::size_t share = converted.size() / count + (k < converted.size() % count ? 1 : 0);
        conversions[k].documents.assign(converted.begin() + from, converted.begin() + from + share);
        from += share;
    }

    auto pdf_of = [&](const Conversion& c, std::size_t i) { return c.out / (std::to_string(i) + ".pdf"); };
    auto publish = [&](std::size_t i, const fs::path& pdf) {
        PdfResult& result = results[i];
        try {
            result.pdf = publish_pdf(pdf, documents[i]);
            result.ok = true;
        } catch (const fs::filesystem_error& e) {
            result.reason = "无法保存 PDF 到 " + documents[i].parent_path().string() + ": " + describe(e.code());
        } catch (const std::exception& e) {
            result.reason = std::string("无法保存 PDF: ") + e.what();
        }
        settle(i);
    };
    // Publishes the documents of `c` whose PDF is whole, in order, stopping at the first that is not yet.
    auto take_finished = [&](Conversion& c) {
        while (c.next < c.documents.size()) {
            const std::size_t i = c.documents[c.next];
            if (!is_complete_pdf(pdf_of(c, i)))
                break;
            publish(i, pdf_of(c, i));
            ++c.next;
        }
    };
    // After the process ended: the rest of its documents either have their PDF or the reason there is none.
    auto settle_rest = [&](Conversion& c, const process::Outcome& outcome) {
        take_finished(c);
        for (; c.next < c.documents.size(); ++c.next) {
            const std::size_t i = c.documents[c.next];
            std::error_code exists_ec;
            results[i].reason = failure_reason(outcome, c.limit, fs::exists(pdf_of(c, i), exists_ec));
            results[i].cancelled = outcome.kind == process::Outcome::Cancelled;
            settle(i);
        }
        c.running = false;
        c.child.reset();
    };

    for (std::size_t k = 0; k < count; ++k) {
        Conversion& c = conversions[k];
        const fs::path own = staging.path() / std::to_string(k);
        c.out = own / "out";
        fs::create_directories(c.out, ec);
        fs::create_directories(own / "tmp", ec);
        std::vector<std::string> args = {"-env:UserInstallation=" + file_url(own / "profile"),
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
                                         c.out.string()};
        for (const std::size_t i : c.documents)
            args.push_back((in / (std::to_string(i) + ".docx")).string());
        process::Options run_options;
        // LibreOffice says what it converts on its output; nobody reads it, and a full pipe would stop it.
        run_options.capture_output = false;
        run_options.environment = {"TMPDIR=" + (own / "tmp").string()};
        // Processes side by side share the machine: each may take as long as one process for the whole run.
        c.limit = options.time_limit ? *options.time_limit : pdf_time_limit(converted.size());
        c.deadline = std::chrono::steady_clock::now() + c.limit;
        c.child = std::make_unique<process::Child>(converter, args, run_options);
        c.running = true;
        if (!c.child->started())
            settle_rest(c, c.child->finish());
    }
    report();

    std::size_t shown = done_count;
    if (options.on_progress)
        options.on_progress(shown, documents.size());
    bool cancelled = false;
    for (;;) {
        bool any_running = false;
        for (Conversion& c : conversions) {
            if (!c.running)
                continue;
            if (c.child->poll(std::chrono::milliseconds(0))) {
                settle_rest(c, c.child->finish());
                continue;
            }
            take_finished(c);
            if (cancelled) {
                settle_rest(c, c.child->finish(process::Outcome::Cancelled));
                continue;
            }
            if (std::chrono::steady_clock::now() >= c.deadline) {
                settle_rest(c, c.child->finish(process::Outcome::TimedOut));
                continue;
            }
            any_running = true;
        }
        report();
        if (options.on_progress && done_count != shown) {
            shown = done_count;
            options.on_progress(shown, documents.size());
        }
        if (!any_running)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (options.while_waiting)
            options.while_waiting();
        if (options.cancelled && options.cancelled())
            cancelled = true;
    }
    return results;
}

} // namespace generation
