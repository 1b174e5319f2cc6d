/*
 * Carries out a parsed command line and reports it as text on two streams and an exit code. Usage
 * errors, completion words, help and version are answered before any application data is touched.
 * After that the data folder is settled, and import branches off because it needs a lock and
 * possibly a writable store, while the other commands share one read-only core. Results go to
 * `out`; errors, warnings and progress go to `err`, so `out` can be piped. Names and other
 * preconditions are verified before a command starts its work.
 */
#include "tool/tool_main.h"

#include "app/document_generator.h"
#include "app/document_run.h"
#include "app/startup.h"
#include "app/user_data.h"
#include "common/file_util.h"
#include "common/clock.h"
#include "common/folder_lock.h"
#include "common/json_store.h"
#include "generation/pdf_export.h"
#include "tool/completion_words.h"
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
    // Stops at the first refusal, with projects tested before templates. An empty return means
    // that every name is known.
    for (const std::string& id : projects)
        if (auto refusal = core.unknown_project(id))
            return *refusal;
    for (const std::string& name : templates)
        if (auto refusal = core.unknown_template(name))
            return *refusal;
    return {};
}

// Separates three bad endings: an unknown name is a usage error, a check that could not be carried
// out is a failure, and a completed check with something to report returns kFindings.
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

int tidy(app::DocumentGenerator& core, const Invocation& inv, std::ostream& out, std::ostream& err) {
    // Tested apart from the tidying itself, so a mistyped name returns kUsageError and a failed
    // tidy kSomeFailed.
    if (auto refusal = core.unknown_template(inv.tidy_template)) {
        err << kProgram << *refusal << std::endl;
        return kUsageError;
    }
    const app::TemplateTidy tidied = core.tidy_template(inv.tidy_template);
    if (!tidied.result.first) {
        err << kProgram << tidied.result.second << std::endl;
        return kSomeFailed;
    }
    out << (inv.json ? tidy_json(inv.tidy_template, tidied) : tidy_text(tidied)) << std::flush;
    return kAllWell;
}

int generate(app::DocumentGenerator& core, const Invocation& inv, std::ostream& out, std::ostream& err,
             bool err_is_terminal) {
    // Copies, because the "all" flags add to them and the invocation is const. Argument parsing
    // refuses such a flag beside names of its kind, so each list is filled from one source only.
    std::vector<std::string> projects = inv.projects;
    std::vector<std::string> templates = inv.templates;
    if (inv.all_projects)
        for (auto it = core.projects.begin(); it != core.projects.end(); ++it)
            projects.push_back(it.key());
    if (inv.all_templates)
        for (const auto& entry : core.templates)
            templates.push_back(entry.first);
    // Each later test runs only while no problem has been found, so the first one is reported and
    // nothing is generated.
    std::string problem = check_names(core, projects, templates);
    if (problem.empty() && projects.empty())
        problem = "没有任何项目";
    // Only --all-templates can lead here, since parsing demands at least one template otherwise.
    if (problem.empty() && templates.empty())
        problem = "模板文件夹中没有模板: " + core.template_dir();
    if (problem.empty() && inv.name_rule)
        if (auto field = generation::unknown_output_name_field(*inv.name_rule))
            problem = "文件名规则中有未知字段: " + *field;
    // Looked for only with --pdf, and before the first document, so a missing converter does not
    // leave a run half done.
    std::optional<fs::path> converter;
    if (problem.empty() && inv.pdf && !(converter = generation::find_libreoffice()))
        problem = "未找到 LibreOffice (soffice 或 libreoffice)，无法导出 PDF";
    if (!problem.empty()) {
        err << kProgram << problem << std::endl;
        return kUsageError;
    }

    // One job for each pair, project by project: projects A, B and templates x, y give A-x, A-y,
    // B-x, B-y.
    std::vector<app::RunJob> jobs;
    for (const std::string& project : projects)
        for (const std::string& name : templates)
            jobs.push_back({project, project, name});

    Progress progress(err, err_is_terminal, jobs.size());
    // Filled only with --pdf, where documents must wait to be paired with their PDF results.
    std::vector<DocumentOutcome> outcomes;
    app::RunOptions options;
    options.pdf = inv.pdf;
    options.pdf_options.converter = converter.value_or(fs::path());
    options.name_rule = inv.name_rule;
    // Console mode prints only its outcome, which goes to the silent stream; the document is the same.
    options.cli_mode = true;
    // The callbacks hold references to local variables of this function, so they must not be
    // called after it returns.
    app::RunCallbacks callbacks;
    // Called for failed documents too. result.second is the path of the document on success and
    // the reason on failure.
    callbacks.after_document = [&](const app::RunJob& job, int, const generation::GenerationOutcome& generated,
                                   const std::vector<std::string>& warnings) {
        const Result& result = generated.result;
        DocumentOutcome outcome{job.project_id, job.template_name, result.first, result.second, std::nullopt, {}, {}};
        for (const std::string& line : warnings)
            outcome.warnings.push_back(line.rfind("⚠ ", 0) == 0 ? line.substr(std::string("⚠ ").size()) : line);
        // Standard output may be the same terminal: every line starts on a wiped one.
        progress.clear();
        // Warnings of a successful document are written here only in text mode; with --json they
        // stay in the outcome.
        if (!result.first)
            err << kProgram << "项目 '" << job.project_id << "'，模板 '" << job.template_name << "': " << result.second
                << '\n';
        else if (!inv.json)
            for (const std::string& line : warnings)
                err << kProgram << result.second << ": " << line << '\n';
        // With PDF copies a JSON line waits for its PDF; a path is final at once.
        if (inv.json && !inv.pdf)
            out << document_json_line(outcome) << std::endl;
        else if (!inv.json && result.first)
            out << result.second << std::endl;
        // The move empties `outcome`, so it has to follow the output above.
        if (inv.pdf)
            outcomes.push_back(std::move(outcome));
        // Failed documents count as well, so the display can reach the total.
        progress.advance();
    };
    callbacks.pdf_started = [&](std::size_t total) {
        progress.clear();
        progress.note("开始导出 PDF，共 " + std::to_string(total) + " 个文档...");
    };
    // A report of zero would replace the starting note with "0/n" before anything is converted.
    callbacks.pdf_progress = [&](std::size_t done, std::size_t total) {
        if (done > 0)
            progress.note("正在导出 PDF: " + std::to_string(done) + "/" + std::to_string(total));
    };
    // Pairs PDF results with outcomes by order alone, as nothing else in the result is consulted.
    // Failed documents have no PDF and are skipped: with outcomes ok, failed, ok, the second
    // result belongs to index 2. This holds only while results arrive in document order, one for
    // each successful document.
    std::size_t next_pdf = 0;
    callbacks.pdf_result = [&](const generation::PdfResult& pdf) {
        while (next_pdf < outcomes.size() && !outcomes[next_pdf].ok)
            ++next_pdf;
        // A result without a document left to pair it with is ignored.
        if (next_pdf == outcomes.size())
            return;
        // Moves past this entry at once, so the next result starts its search behind it.
        DocumentOutcome& o = outcomes[next_pdf++];
        o.pdf_ok = pdf.ok;
        o.pdf_text = pdf.ok ? pdf.pdf.string() : pdf.reason;
        progress.clear();
        if (!pdf.ok)
            err << kProgram << "PDF 导出失败: " << o.text << ": " << pdf.reason << '\n';
        else if (!inv.json)
            out << o.pdf_text << std::endl;
    };
    const app::RunTally tally = app::run_documents(core, jobs, options, callbacks);
    progress.clear();
    // Printed after the whole run, when the PDF fields are filled in; documents that failed get
    // their line too.
    if (inv.pdf && inv.json)
        for (const DocumentOutcome& o : outcomes)
            out << document_json_line(o) << std::endl;
    err << std::flush;
    // One failed document or PDF is enough for kSomeFailed, even if the rest succeeded.
    return tally.failed || tally.pdf_failed ? kSomeFailed : kAllWell;
}

int export_sheet(app::DocumentGenerator& core, const Invocation& inv, std::ostream& out, std::ostream& err) {
    for (const std::string& id : inv.export_projects)
        if (auto refusal = core.unknown_project(id)) {
            err << kProgram << *refusal << std::endl;
            return kUsageError;
        }
    std::error_code ec;
    // Looks at the link itself, so even a dangling symbolic link counts as existing. Anything but
    // a definite "not found" refuses the export, including a status that cannot be read.
    if (fs::symlink_status(inv.sheet_file, ec).type() != fs::file_type::not_found) {
        err << kProgram << "文件已存在，不会覆盖: " << inv.sheet_file << std::endl;
        return kUsageError;
    }
    const Result result = core.export_projects(inv.sheet_file, inv.export_projects, false, inv.sheet_name.value_or(""));
    if (!result.first) {
        err << kProgram << result.second << std::endl;
        return kSomeFailed;
    }
    // An empty id list means every project, so the number then comes from the loaded table.
    const std::size_t count = inv.export_projects.empty() ? core.projects.size() : inv.export_projects.size();
    if (inv.json) {
        ordered_json line = ordered_json::object();
        line["path"] = inv.sheet_file;
        line["projects"] = count;
        out << jsonstore::dump_store_json(line, -1) << std::endl;
    } else {
        out << inv.sheet_file << std::endl;
    }
    return kAllWell;
}

// Plans the import and, without --dry-run, writes it under the data folder's lock, which keeps a running window
// from holding a table that the import would silently overwrite (or the import one the window would).
int import_sheet(const std::string& dir, const Invocation& inv, std::ostream& out, std::ostream& err) {
    // Declared outside the block so that the lock is held through loading, planning and saving.
    // Being declared before `core`, it is also released after `core` is destroyed.
    std::optional<fileutil::FolderLock> lock;
    if (!inv.dry_run) {
        // An exception leaves `lock` empty and the import goes on with a warning. Only a lock held
        // elsewhere stops it.
        try {
            lock = fileutil::FolderLock::try_lock(dir);
        } catch (const std::exception& e) {
            err << kProgram << "警告: 无法锁定数据文件夹: " << e.what() << std::endl;
        }
        if (lock && lock->outcome() == fileutil::FolderLock::Outcome::HeldElsewhere) {
            err << kProgram << app::already_running_text(dir) << "，请关闭后再导入，或加 --dry-run 只查看" << std::endl;
            return kUsageError;
        }
        if (lock && lock->outcome() == fileutil::FolderLock::Outcome::Failed)
            err << kProgram << "警告: 无法锁定数据文件夹 '" << dir << "': " << lock->reason() << std::endl;
    }
    // Declared before `core` so that they outlive it. A stream without a buffer discards whatever
    // is written to it.
    std::istringstream no_input;
    std::ostream silent(nullptr);
    // Created after the lock is taken, so that the table it loads is not one that another lock
    // holder is about to change. A dry run opens the stores read-only.
    app::DocumentGenerator core(dir, no_input, silent, timeutil::system_clock(),
                                inv.dry_run ? app::DocumentGenerator::StoreAccess::ReadOnly
                                            : app::DocumentGenerator::StoreAccess::ReadWrite);
    const std::vector<std::string> problems = core.load_problems();
    // Planning against data that was not fully read could misjudge what is new or changed, so any
    // load problem ends the import.
    if (!problems.empty()) {
        err << kProgram << "无法读取应用数据: " << problems.front() << std::endl;
        return kUsageError;
    }
    const projects::ImportPlan plan = core.plan_project_import(inv.sheet_file, inv.sheet_name.value_or(""));
    if (plan.failure) {
        err << kProgram << *plan.failure << std::endl;
        return kSomeFailed;
    }
    bool written = false;
    // A plan without changes saves nothing and leaves `written` false, though the command still
    // succeeds.
    if (!inv.dry_run && plan.has_changes()) {
        const projects::SaveOutcome saved = core.apply_project_import(plan);
        if (!saved) {
            err << kProgram << "导入失败，项目表未改变: " << saved.message << std::endl;
            return kSomeFailed;
        }
        written = true;
    }
    if (inv.json) {
        ordered_json json = ordered_json::object();
        json["file"] = inv.sheet_file;
        json["dry_run"] = inv.dry_run;
        json["written"] = written;
        // Merges the plan's members after the three above; a member of the same name would replace
        // the earlier value.
        json.update(projects::import_json(plan));
        out << jsonstore::dump_store_json(json, -1) << std::endl;
        return kAllWell;
    }
    out << projects::import_summary(plan) << '\n';
    for (const std::string& line : projects::import_lines(plan))
        out << line << '\n';
    // Neither note appears when the plan has no changes.
    if (written)
        out << "已导入，项目表已保存" << '\n';
    else if (inv.dry_run && plan.has_changes())
        out << "(--dry-run: 未写入任何文件)" << '\n';
    out << std::flush;
    return kAllWell;
}

} // namespace

int run_tool(int argc, char** argv, std::ostream& out, std::ostream& err, bool err_is_terminal) {
    const ParsedArguments parsed = parse_arguments(argc, argv);
    // Comes before help, so "help" followed by an unknown command is a usage error and not a help
    // text.
    if (!parsed.error.empty()) {
        err << kProgram << parsed.error << "；用 quorvane-tool --help 查看用法" << std::endl;
        return kUsageError;
    }
    const Invocation& inv = parsed.invocation;
    if (inv.completion_words) {
        out << completion_words() << std::flush;
        return kAllWell;
    }
    if (inv.help) {
        // Without a command this is Command::None, which selects the program's own help.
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
        const fs::path data_dir = fileutil::path_from_utf8(*inv.data_dir);
        // The error_code form returns false instead of throwing when the folder cannot be
        // examined.
        if (!fs::is_directory(data_dir, ec)) {
            err << kProgram << "数据文件夹不存在或不是文件夹: " << *inv.data_dir << std::endl;
            return kUsageError;
        }
        // Makes the path independent of the current folder and resolves dots by text alone:
        // "data/../store" in /work becomes /work/store.
        dir = fs::absolute(data_dir, ec).lexically_normal().string();
    } else {
        dir = app::locate_app_dir().folder.string();
    }
    // Must come before the core below is created, because import takes its lock first and chooses
    // its own store access.
    if (inv.command == Command::Import)
        return import_sheet(dir, inv, out, err);
    std::istringstream no_input;
    std::ostream silent(nullptr);
    app::DocumentGenerator core(dir, no_input, silent, timeutil::system_clock(),
                                app::DocumentGenerator::StoreAccess::ReadOnly);
    // Only the first problem is shown, but any of them stops the command before it works on
    // incomplete data.
    const std::vector<std::string> problems = core.load_problems();
    if (!problems.empty()) {
        err << kProgram << "无法读取应用数据: " << problems.front() << std::endl;
        return kUsageError;
    }

    switch (inv.command) {
    case Command::List:
        out << (inv.json ? list_json(core.projects, core.templates, core.output_name_rule())
                         : list_text(core.projects, core.templates))
            << std::flush;
        return kAllWell;
    case Command::Check:
        return check(core, inv, out, err);
    case Command::Generate:
        return generate(core, inv, out, err, err_is_terminal);
    case Command::Tidy:
        return tidy(core, inv, out, err);
    case Command::Export:
        return export_sheet(core, inv, out, err);
    // Import has returned above and parsing rejects a missing command, so these cases only
    // complete the switch.
    case Command::Import:
    case Command::None:
        break;
    }
    return kUsageError;
}

} // namespace tool
