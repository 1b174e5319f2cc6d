/*
 * Carries out one generation request: with no variables the template is copied as it stands,
 * otherwise it is opened, filled in memory, checked for what stayed unfilled and only then saved.
 * Failures are turned into a (false, message) result instead of leaving as exceptions. The command
 * line and the window get different log lines from the same steps, chosen by `cli_mode`. After a
 * run, outcome_warnings turns the collected findings into log lines, and it shares one filter with
 * has_findings so that both judge leftover texts alike.
 */
#include "generation/document_generation.h"

#include "common/file_util.h"
#include "common/new_file.h"
#include "common/system_error_text.h"
#include "common/unicode_text.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "generation/document_fill.h"
#include "generation/output_files.h"
#include "generation/placeholder_replacer.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>

namespace fs = std::filesystem;

namespace generation {
namespace {

// The check for remaining names reads only this many leading paragraphs, so a name further down
// goes unnoticed; the wording "可能已被替换" allows for that.
constexpr std::size_t kSampleParagraphs = 10;
constexpr std::size_t kWarnedNames = 5;
constexpr std::size_t kPreviewParagraphs = 3;
// Counted in code points, not bytes, so the preview is not cut inside a Chinese character.
constexpr std::size_t kPreviewLength = 200;

// The lines printed in window mode before the document is saved.
void print_diagnostics(docx::Document& document, const VariableMap& variables, bool replaced,
                       const fs::path& output_path, std::ostream& out) {
    out << (replaced ? "已找到并替换占位符，将保存至: " : "未找到可替换的占位符，将保存至: ") << output_path.string()
        << '\n';

    // Taken after the filling pass, so the sample and the preview show the replaced text.
    const std::vector<docx::Paragraph> paragraphs = document.paragraphs();
    std::string sample;
    // The newline after each paragraph keeps a name from matching across two paragraphs, half at
    // the end of one and half at the start of the next.
    for (std::size_t i = 0; i < paragraphs.size() && i < kSampleParagraphs; ++i)
        sample += paragraphs[i].text() + "\n";

    std::vector<std::string> remaining;
    for (const auto& entry : variables) {
        if (remaining.size() == kWarnedNames)
            break;
        // An empty name must be skipped: find("") succeeds at position 0 and would report it for
        // every document.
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
        // `shown++` yields 0 for the first paragraph, so the separator appears only from the
        // second on: "a", "b" become "a | b".
        preview += (shown++ ? " | " : "") + trimmed;
    }
    if (shown > 0)
        out << "文档内容预览: " << text::first_code_points(preview, kPreviewLength) << "...\n";

    out << "占位符匹配检查:\n";
    // Searches the sample again instead of using `remaining`, because that list stops at five
    // names while this one has a line for each variable.
    for (const auto& entry : variables) {
        const bool still_there = !entry.first.empty() && sample.find(entry.first) != std::string::npos;
        out << (still_there ? "  \u26A0\uFE0F  " : "  \u2705  ") << entry.first
            << (still_there ? " 在文档中仍存在" : " 可能已被替换") << '\n';
    }
}

// The kind of a failure in words, as a reader of the log would want it named.
std::string error_kind(const std::exception& e) {
    // The first matching cast wins, so a derived type has to be asked for before its base.
    // filesystem_error, for one, is also a runtime_error; a general test placed above it would
    // hide its own wording.
    if (dynamic_cast<const docx::FormatError*>(&e))
        return "文档格式错误";
    if (dynamic_cast<const docx::PackageError*>(&e))
        return "文档包错误";
    if (dynamic_cast<const fs::filesystem_error*>(&e))
        return "文件系统错误";
    if (dynamic_cast<const fileutil::FileError*>(&e))
        return "文件读写错误";
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "内存不足";
    if (dynamic_cast<const std::logic_error*>(&e))
        return "程序内部错误";
    return "运行错误";
}

// Kind, message and, for file-system errors, the paths and the system's error code; nested causes follow.
std::string full_description(const std::exception& e) {
    std::string text = error_kind(e) + ": " + e.what();
    if (const auto* fe = dynamic_cast<const fs::filesystem_error*>(&e)) {
        // Operations on a single path leave the second one empty, and some errors carry no path at
        // all, so each is printed only when present.
        if (!fe->path1().empty())
            text += "\n路径: " + fe->path1().string();
        if (!fe->path2().empty())
            text += "\n路径: " + fe->path2().string();
        text += "\n错误码: " + std::to_string(fe->code().value()) + " (" + fileutil::error_reason(fe->code()) + ")";
    }
    try {
        // Does nothing when `e` carries no nested exception. Otherwise it throws the cause, and
        // the handler below describes it by recursion, which adds one "原因" line per level,
        // outermost first.
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        text += "\n原因: " + full_description(cause);
    } catch (...) {
        text += "\n原因: 未知异常";
    }
    return text;
}

// The name the caller asked for, or "{base}_{timestamp}.docx".
std::string output_name_for(const GenerationRequest& request, const timeutil::Clock& clock) {
    // The clock is read only when no name was given. In fill_template that happens after filling,
    // so the timestamp is the time of writing, not the time the request began.
    return request.output_name.empty() ? generated_output_name(request.template_name, clock()) : request.output_name;
}

// Prints only in command-line mode; in the window, success and failure alike reach the caller
// through the outcome alone. The name lists and counts stay empty, since nothing was filled.
GenerationOutcome copy_template(const GenerationRequest& request, const fs::path& folder, const timeutil::Clock& clock,
                                std::ostream& out) {
    try {
        const fs::path written =
            fileutil::copy_new_file(request.template_path, folder, output_name_for(request, clock), "项目文件夹");
        if (request.cli_mode)
            out << "文档生成成功（无变量替换）！保存路径: " << written.string() << '\n';
        GenerationOutcome outcome(Result{true, written.string()});
        outcome.copied = true;
        return outcome;
    } catch (const std::exception& e) {
        const std::string message = "复制模板文件失败: " + fileutil::describe_error(e);
        if (request.cli_mode)
            out << message << '\n';
        return Result{false, message};
    }
}

GenerationOutcome fill_template(const GenerationRequest& request, const fs::path& folder, const timeutil::Clock& clock,
                                std::ostream& out) {
    try {
        docx::Document document = docx::Document::open(request.template_path);
        if (!request.cli_mode)
            out << "正在处理项目: " << request.project_id << ", 模板: " << request.template_name << '\n';
        // The `true` sets collect_paragraphs, so that the fill handed to find_unfilled holds the
        // filled paragraphs. Both calls get the same extended_fill; with different values the
        // check would disagree with the pass about which places were covered.
        FillResult fill =
            fill_document(document, request.variables, request.cli_mode, out, {request.extended_fill, true});
        GenerationOutcome outcome;
        find_unfilled(document, request.variables, fill, request.extended_fill, outcome.not_visited, outcome.leftovers);
        // Must come after find_unfilled, which is given these paragraphs; from here on only the
        // flag, the counts and the names left are used.
        fill.paragraphs.clear();

        const fs::path written =
            fileutil::write_new_file(folder, output_name_for(request, clock), "项目文件夹",
                                     [&](const fs::path& target, const fs::path& temporary) {
                                         // The diagnostics are printed inside the callback because
                                         // the final path is first known there. They name
                                         // `target`, while the bytes go to `temporary`.
                                         if (!request.cli_mode)
                                             print_diagnostics(document, request.variables, fill.replaced, target, out);
                                         document.save(temporary);
                                     });
        if (request.cli_mode)
            out << "文档生成成功！保存路径: " << written.string() << '\n';
        // Set only once the file is written. If an earlier step throws, this outcome is dropped
        // with its findings, and the caller gets a plain failure.
        outcome.result = Result{true, written.string()};
        outcome.names_left = std::move(fill.names_left);
        outcome.counts = std::move(fill.counts);
        return outcome;
    } catch (const std::exception& e) {
        const std::string message = "生成文档失败: " + fileutil::describe_error(e);
        if (request.cli_mode) {
            out << message << '\n';
        } else {
            std::string details;
            // Building the long description can itself throw, for example when memory is short;
            // the fallback then still logs the short form.
            try {
                details = "详细错误信息: " + full_description(e);
            } catch (...) {
                details = "无法获取详细错误信息: " + fileutil::describe_error(e);
            }
            out << details << '\n';
        }
        // The window's log got the details, so the short message travels only in the result.
        // Result converts to an outcome with empty lists.
        return Result{false, message};
    }
}

} // namespace

Result generate_document(const GenerationRequest& request, std::ostream& out, const timeutil::Clock& clock) {
    return generate_document_outcome(request, out, clock).result;
}

namespace {

// The items joined by "、", each once, in the order first met.
std::string joined_once(const std::vector<std::string>& items) {
    std::vector<std::string> seen;
    std::string joined;
    for (const std::string& item : items) {
        // A linear search instead of a sorted set, because the order of first appearance must
        // survive: "甲", "乙", "甲" give "甲、乙".
        if (std::find(seen.begin(), seen.end(), item) != seen.end())
            continue;
        seen.push_back(item);
        joined += (joined.empty() ? "" : "、") + item;
    }
    return joined;
}

// The place as a warning line names it.
std::string place_word(UnvisitedPlace place) {
    return place == UnvisitedPlace::textbox ? "文本框" : label(place);
}

// The leftover placeholders that are not a variable name already reported as left.
std::vector<std::string> other_leftovers(const GenerationOutcome& outcome) {
    // Compares whole texts: with "{a}" in names_left, leftovers "{a}" and "{b}" give only "{b}".
    // Repeated texts stay in the list; joined_once drops them when the line is built.
    std::vector<std::string> texts;
    for (const Leftover& l : outcome.leftovers)
        if (std::find(outcome.names_left.begin(), outcome.names_left.end(), l.text) == outcome.names_left.end())
            texts.push_back(l.text);
    return texts;
}

} // namespace

bool GenerationOutcome::has_findings() const {
    // Names left in the filled text do not count here, so a document can have names_left and still
    // no findings.
    return !not_visited.empty() || !other_leftovers(*this).empty();
}

std::vector<std::string> outcome_warnings(const GenerationOutcome& outcome) {
    std::vector<std::string> lines;
    // A failed generation has no warnings, not even those about its name.
    if (!outcome.result.first)
        return lines;
    lines = outcome.name_warnings;
    if (outcome.copied)
        lines.push_back("⚠ 项目没有变量，已原样复制模板");
    if (!outcome.names_left.empty()) {
        std::string names;
        for (const std::string& name : outcome.names_left)
            names += (names.empty() ? "" : "、") + name;
        lines.push_back("⚠ 未替换的变量名: " + names);
    }
    // The places are gathered first so that each gets a single line: names A in P, B in Q and C in
    // P give one line for P with "A、C", then one for Q with B.
    std::vector<UnvisitedPlace> places;
    for (const UnvisitedName& n : outcome.not_visited)
        if (std::find(places.begin(), places.end(), n.place) == places.end())
            places.push_back(n.place);
    for (const UnvisitedPlace place : places) {
        std::vector<std::string> names;
        for (const UnvisitedName& n : outcome.not_visited)
            if (n.place == place)
                names.push_back(n.name);
        lines.push_back("⚠ " + place_word(place) + "中仍有: " + joined_once(names));
    }
    const std::vector<std::string> texts = other_leftovers(outcome);
    if (!texts.empty())
        lines.push_back("⚠ 疑似未填写的占位符: " + joined_once(texts));
    return lines;
}

std::string documents_with_findings_line(int documents) {
    return "其中 " + std::to_string(documents) + " 个文档含未填写的位置或疑似占位符";
}

std::string documents_with_names_left_line(int documents) {
    return "其中 " + std::to_string(documents) + " 个文档含未替换的变量名";
}

GenerationOutcome generate_document_outcome(const GenerationRequest& request, std::ostream& out,
                                            const timeutil::Clock& clock) {
    try {
        // The folder name holds no separator and is never "..", so the result stays directly below
        // the save folder; a raw name starting with "/" would replace the whole path.
        const fs::path folder = fileutil::path_from_utf8(request.save_path) /
                                fileutil::path_from_utf8(safe_folder_name(request.project_name));
        if (request.variables.empty())
            return copy_template(request, folder, clock, out);
        return fill_template(request, folder, clock, out);
    } catch (...) {
        // Only reached when building a message itself fails (memory exhausted).
        return Result{false, "生成文档失败: 未知错误"};
    }
}

} // namespace generation
