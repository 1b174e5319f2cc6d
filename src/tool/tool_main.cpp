#include "tool/tool_main.h"

#include <filesystem>
#include <ostream>
#include <sstream>

#include "app/document_generator.h"
#include "tool/help_texts.h"
#include "tool/tool_arguments.h"
#include "tool/tool_output.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace tool {
namespace {

constexpr char kProgram[] = "quorvane-tool: ";

// Each project id and template name must exist before anything is generated, so a typo makes no documents.
std::string check_names(const DocumentGenerator& core, const std::vector<std::string>& projects,
                        const std::vector<std::string>& templates) {
    for (const std::string& id : projects)
        if (!core.projects.contains(id))
            return "项目编号 '" + id + "' 不存在";
    for (const std::string& name : templates)
        if (core.templates.find(name) == core.templates.end())
            return "模板 '" + name + "' 不存在";
    return {};
}

int generate(DocumentGenerator& core, const Invocation& inv, std::ostream& out, std::ostream& err,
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
    if (!problem.empty()) {
        err << kProgram << problem << std::endl;
        return kUsageError;
    }

    Progress progress(err, err_is_terminal, projects.size() * templates.size());
    std::size_t failed = 0;
    for (const std::string& project : projects) {
        for (const std::string& name : templates) {
            // Console mode prints only its outcome, which goes to the silent stream; the document is the same.
            const Result result = core.generate_document(project, name, std::nullopt, true);
            const DocumentOutcome outcome{project, name, result.first, result.second};
            if (!result.first) {
                ++failed;
                progress.clear();
                err << kProgram << "项目 '" << project << "'，模板 '" << name << "': " << result.second << '\n';
            }
            if (inv.json)
                out << document_json_line(outcome) << std::endl;
            else if (result.first)
                out << result.second << std::endl;
            progress.advance();
        }
    }
    progress.clear();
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
        dir = DocumentGenerator::locate_app_dir();
    }
    std::istringstream no_input;
    std::ostream silent(nullptr);
    DocumentGenerator core(dir, no_input, silent, fileutil::system_clock(), DocumentGenerator::StoreAccess::ReadOnly);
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
    case Command::Generate:
        return generate(core, inv, out, err, err_is_terminal);
    case Command::None:
        break;
    }
    return kUsageError;
}

} // namespace tool
