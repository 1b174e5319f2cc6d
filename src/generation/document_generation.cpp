#include "generation/document_generation.h"

#include "common/system_error_text.h"
#include "common/unicode_text.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "generation/output_files.h"
#include "generation/placeholder_replacer.h"

#include <exception>
#include <new>
#include <typeinfo>

namespace fs = std::filesystem;

namespace generation {
namespace {

constexpr std::size_t kSampleParagraphs = 10;
constexpr std::size_t kWarnedNames = 5;
constexpr std::size_t kPreviewParagraphs = 3;
constexpr std::size_t kPreviewLength = 200;

// Runs replacement over the parts of the document in the order the rules give, printing the header and footer lines.
class Traversal {
public:
    Traversal(const VariableMap& variables, bool cli_mode, std::ostream& out)
        : variables_(variables), cli_mode_(cli_mode), out_(out) {}

    bool run(docx::Document& document) {
        for (docx::Paragraph& p : document.paragraphs())
            visit(p);
        for (const docx::Table& t : document.tables())
            visit(t);
        const std::vector<docx::Section> sections = document.sections();
        for (const docx::Section& s : sections)
            if (s.header)
                visit(*s.header, "页眉中的占位符已替换");
        for (const docx::Section& s : sections)
            if (s.footer)
                visit(*s.footer, "页脚中的占位符已替换");
        return replaced_;
    }

private:
    bool visit(docx::Paragraph& paragraph) {
        const std::string text = paragraph.text();
        if (text.empty())
            return false;
        const bool replaced = replace_placeholders_in_paragraph(paragraph, text, variables_, cli_mode_, out_);
        replaced_ = replaced_ || replaced;
        return replaced;
    }

    void visit(const docx::Table& table) {
        for (const docx::Row& row : table.rows())
            for (const docx::Cell& cell : row.cells())
                for (docx::Paragraph& p : cell.paragraphs())
                    visit(p);
    }

    void visit(const docx::HeaderFooter& story, const char* line) {
        for (docx::Paragraph& p : story.paragraphs())
            if (visit(p) && !cli_mode_)
                out_ << line << '\n';
        for (const docx::Table& t : story.tables())
            visit(t);
    }

    const VariableMap& variables_;
    bool cli_mode_;
    std::ostream& out_;
    bool replaced_ = false;
};

// The lines printed in window mode before the document is saved.
void print_diagnostics(docx::Document& document, const VariableMap& variables, bool replaced,
                       const fs::path& output_path, std::ostream& out) {
    out << (replaced ? "已找到并替换占位符，将保存至: " : "未找到可替换的占位符，将保存至: ") << output_path.string()
        << '\n';

    const std::vector<docx::Paragraph> paragraphs = document.paragraphs();
    std::string sample;
    for (std::size_t i = 0; i < paragraphs.size() && i < kSampleParagraphs; ++i)
        sample += paragraphs[i].text() + "\n";

    std::vector<std::string> remaining;
    for (const auto& entry : variables) {
        if (remaining.size() == kWarnedNames)
            break;
        if (!entry.first.empty() && sample.find(entry.first) != std::string::npos)
            remaining.push_back(entry.first);
    }
    if (!remaining.empty()) {
        out << "警告: 检测到部分未替换的占位符: [";
        for (std::size_t i = 0; i < remaining.size(); ++i)
            out << (i ? ", " : "") << '\'' << remaining[i] << '\'';
        out << "]\n";
    }

    std::string preview;
    std::size_t shown = 0;
    for (const docx::Paragraph& p : paragraphs) {
        if (shown == kPreviewParagraphs)
            break;
        const std::string trimmed = text::trim(p.text());
        if (trimmed.empty())
            continue;
        preview += (shown++ ? " | " : "") + trimmed;
    }
    if (shown > 0)
        out << "文档内容预览: " << text::first_code_points(preview, kPreviewLength) << "...\n";

    out << "占位符匹配检查:\n";
    for (const auto& entry : variables) {
        const bool still_there = !entry.first.empty() && sample.find(entry.first) != std::string::npos;
        out << (still_there ? "  \u26A0\uFE0F  " : "  \u2705  ") << entry.first
            << (still_there ? " 在文档中仍存在" : " 可能已被替换") << '\n';
    }
}

// The kind of a failure, as a reader of the log would want it named.
std::string error_kind(const std::exception& e) {
    if (dynamic_cast<const docx::FormatError*>(&e))
        return "文档格式错误 (docx::FormatError)";
    if (dynamic_cast<const docx::PackageError*>(&e))
        return "文档包错误 (docx::PackageError)";
    if (dynamic_cast<const fs::filesystem_error*>(&e))
        return "文件系统错误 (std::filesystem::filesystem_error)";
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "内存不足 (std::bad_alloc)";
    return std::string("异常 (") + typeid(e).name() + ")";
}

// Kind, message and, for file-system errors, the paths and the system's error code; nested causes follow.
std::string full_description(const std::exception& e) {
    std::string text = error_kind(e) + ": " + e.what();
    if (const auto* fe = dynamic_cast<const fs::filesystem_error*>(&e)) {
        if (!fe->path1().empty())
            text += "\n路径: " + fe->path1().string();
        if (!fe->path2().empty())
            text += "\n路径: " + fe->path2().string();
        text += "\n错误码: " + std::to_string(fe->code().value()) + " (" + fe->code().category().name() + ")";
    }
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        text += "\n原因: " + full_description(cause);
    } catch (...) {
        text += "\n原因: 未知异常";
    }
    return text;
}

// The name the caller asked for, or "{base}_{timestamp}.docx".
std::string output_name_for(const GenerationRequest& request, const fileutil::Clock& clock) {
    return request.output_name.empty() ? generated_output_name(request.template_name, clock()) : request.output_name;
}

Result copy_template(const GenerationRequest& request, const fs::path& folder, const fileutil::Clock& clock,
                     std::ostream& out) {
    try {
        const fs::path written =
            write_new_file(folder, output_name_for(request, clock), [&](const fs::path&, const fs::path& temporary) {
                fileutil::copy_file_with_times(request.template_path, temporary);
            });
        if (request.cli_mode)
            out << "文档生成成功（无变量替换）！保存路径: " << written.string() << '\n';
        return {true, written.string()};
    } catch (const std::exception& e) {
        const std::string message = "复制模板文件失败: " + fileutil::describe_error(e);
        if (request.cli_mode)
            out << message << '\n';
        return {false, message};
    }
}

Result fill_template(const GenerationRequest& request, const fs::path& folder, const fileutil::Clock& clock,
                     std::ostream& out) {
    try {
        docx::Document document = docx::Document::open(request.template_path);
        if (!request.cli_mode)
            out << "正在处理项目: " << request.project_id << ", 模板: " << request.template_name << '\n';
        const bool replaced = Traversal(request.variables, request.cli_mode, out).run(document);

        const fs::path written = write_new_file(
            folder, output_name_for(request, clock), [&](const fs::path& target, const fs::path& temporary) {
                if (!request.cli_mode)
                    print_diagnostics(document, request.variables, replaced, target, out);
                document.save(temporary);
            });
        if (request.cli_mode)
            out << "文档生成成功！保存路径: " << written.string() << '\n';
        return {true, written.string()};
    } catch (const std::exception& e) {
        const std::string message = "生成文档失败: " + fileutil::describe_error(e);
        if (request.cli_mode) {
            out << message << '\n';
        } else {
            std::string details;
            try {
                details = "详细错误信息: " + full_description(e);
            } catch (...) {
                details = "无法获取详细错误信息: " + fileutil::describe_error(e);
            }
            out << details << '\n';
        }
        return {false, message};
    }
}

} // namespace

Result generate_document(const GenerationRequest& request, std::ostream& out, const fileutil::Clock& clock) {
    try {
        const fs::path folder = fs::path(request.save_path) / safe_folder_name(request.project_name);
        if (request.variables.empty())
            return copy_template(request, folder, clock, out);
        return fill_template(request, folder, clock, out);
    } catch (...) {
        // Only reached when building a message itself fails (memory exhausted).
        return {false, "生成文档失败: 未知错误"};
    }
}

} // namespace generation
