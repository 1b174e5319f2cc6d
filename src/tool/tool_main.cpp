#include "tool/tool_main.h"

#include "app/document_generator.h"
#include "app/user_data.h"
#include "generation/pdf_export.h"
#include "tool/help_texts.h"
#include "tool/tool_arguments.h"
#include "tool/tool_output.h"

#include <filesystem>
#include <ostream>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace tool {
namespace {

constexpr char kProgram[] = "quorvane-tool: ";

// Each project id and template name must exist before anything is generated, so a typo makes no documents.
std::string check_names(const app::DocumentGenerator& core, const std::vector<std::string>& projects,
                        const std::vector<std::string>& templates) {
    for (const std::string& id : projects)
        if (auto refusal = core.unknown_project(id))
            return *refusal;
    for (const std::string& name : templates)
        if (auto refusal = core.unknown_template(name))
            return *refusal;
    return {};
}

int check(app::DocumentGenerator& core, const Invocation& inv, std::ostream& out, std::ostream& err) {
    const std::string problem = check_names(core, {inv.check_project}, {inv.check_template});
    if (!problem.empty()) {
        err << kProgram << problem << std::endl;
        return kUsageError;
    }
    const app::TemplateCheck check = core.check_template(inv.check_project, inv.check_template);
    if (!check.result.first) {
        err << kProgram << check.result.second << std::endl;
        return kSomeFailed;
    }
    out << (inv.json ? check_json(inv.check_project, inv.check_template, check.report) : check_text(check.report))
        << std::flush;
    return has_findings(check.report) ? kFindings : kAllWell;
}

// Converts every document made to PDF in one LibreOffice run and records each outcome; returns the failures.
std::size_t export_pdf_copies(const std::filesystem::path& converter, std::vector<DocumentOutcome>& outcomes, bool json,
                              std::ostream& out, std::ostream& err, Progress& progress) {
    std::vector<fs::path> documents;
    for (const DocumentOutcome& o : outcomes)
        if (o.ok)
            documents.push_back(o.text);
    if (documents.empty())
        return 0;
    progress.note("开始导出 PDF，共 " + std::to_string(documents.size()) + " 个文档...");
    generation::PdfExportOptions options;
    options.converter = converter;
    const std::vector<generation::PdfResult> results = generation::export_pdfs(documents, options);
    progress.clear();
    std::size_t failed = 0;
    auto result = results.begin();
    for (DocumentOutcome& o : outcomes) {
        if (!o.ok || result == results.end())
            continue;
        o.pdf_ok = result->ok;
        o.pdf_text = result->ok ? result->pdf.string() : result->reason;
        if (!result->ok) {
            ++failed;
            err << kProgram << "PDF 导出失败: " << o.text << ": " << result->reason << '\n';
        } else if (!json) {
            out << o.pdf_text << std::endl;
        }
        ++result;
    }
    return failed;
}

int generate(app::DocumentGenerator& core, const Invocation& inv, std::ostream& out, std::ostream& err,
             bool err_is_terminal) {
    std::vector<std::string> projects = inv.projects;
    std::vector<std::string> templates = inv.templates;
    if (inv.all_projects)
        for (auto it = core.projects.begin(); it != core.projects.end(); ++it)
            projects.push_back(it.key());
    if (inv.all_templates)
        for (const auto& entry : core.templates)
            templates.push_back(entry.first);
    std::string problem = check_names(core, projects, templates);
    if (problem.empty() && projects.empty())
        problem = "没有任何项目";
    if (problem.empty() && templates.empty())
        problem = "模板文件夹中没有模板: " + core.template_dir();
    std::optional<fs::path> converter;
    if (problem.empty() && inv.pdf && !(converter = generation::find_libreoffice()))
        problem = "未找到 LibreOffice (soffice 或 libreoffice)，无法导出 PDF";
    if (!problem.empty()) {
        err << kProgram << problem << std::endl;
        return kUsageError;
    }

    Progress progress(err, err_is_terminal, projects.size() * templates.size());
    std::vector<DocumentOutcome> outcomes;
    std::size_t failed = 0;
    for (const std::string& project : projects) {
        for (const std::string& name : templates) {
            // Console mode prints only its outcome, which goes to the silent stream; the document is the same.
            const Result result = core.generate_document(project, name, std::nullopt, true);
            DocumentOutcome outcome{project, name, result.first, result.second, std::nullopt, {}};
            // Standard output may be the same terminal: every line starts on a wiped one.
            progress.clear();
            if (!result.first) {
                ++failed;
                err << kProgram << "项目 '" << project << "'，模板 '" << name << "': " << result.second << '\n';
            }
            // With PDF copies a JSON line waits for its PDF; a path is final at once.
            if (inv.json && !inv.pdf)
                out << document_json_line(outcome) << std::endl;
            else if (!inv.json && result.first)
                out << result.second << std::endl;
            if (inv.pdf)
                outcomes.push_back(std::move(outcome));
            progress.advance();
        }
    }
    progress.clear();
    if (inv.pdf) {
        failed += export_pdf_copies(*converter, outcomes, inv.json, out, err, progress);
        if (inv.json)
            for (const DocumentOutcome& o : outcomes)
                out << document_json_line(o) << std::endl;
    }
    err << std::flush;
    return failed ? kSomeFailed : kAllWell;
}

} // namespace

int run_tool(int argc, char** argv, std::ostream& out, std::ostream& err, bool err_is_terminal) {
    const ParsedArguments parsed = parse_arguments(argc, argv);
    if (!parsed.error.empty()) {
        err << kProgram << parsed.error << "；用 quorvane-tool --help 查看用法" << std::endl;
        return kUsageError;
    }
    const Invocation& inv = parsed.invocation;
    if (inv.help) {
        out << help_text(inv.command) << std::flush;
        return kAllWell;
    }
    if (inv.version) {
        out << version_text() << std::flush;
        return kAllWell;
    }

    std::string dir;
    std::error_code ec;
    if (inv.data_dir) {
        if (!fs::is_directory(*inv.data_dir, ec)) {
            err << kProgram << "数据文件夹不存在或不是文件夹: " << *inv.data_dir << std::endl;
            return kUsageError;
        }
        dir = fs::absolute(*inv.data_dir, ec).lexically_normal().string();
    } else {
        dir = app::locate_app_dir().folder.string();
    }
    std::istringstream no_input;
    std::ostream silent(nullptr);
    app::DocumentGenerator core(dir, no_input, silent, timeutil::system_clock(),
                                app::DocumentGenerator::StoreAccess::ReadOnly);
    const std::vector<std::string> problems = core.load_problems();
    if (!problems.empty()) {
        err << kProgram << "无法读取应用数据: " << problems.front() << std::endl;
        return kUsageError;
    }

    switch (inv.command) {
    case Command::List:
        out << (inv.json ? list_json(core.projects, core.templates) : list_text(core.projects, core.templates))
            << std::flush;
        return kAllWell;
    case Command::Check:
        return check(core, inv, out, err);
    case Command::Generate:
        return generate(core, inv, out, err, err_is_terminal);
    case Command::None:
        break;
    }
    return kUsageError;
}

} // namespace tool
