/*
 * Turns finished reports and tables into the strings the commands print, as tab-separated text or
 * as compact JSON, and draws a one-line progress display. The formatting functions keep no state
 * and return strings. Names, values and contexts pass through one_line in the text tables, so that
 * a record stays on one row; the JSON functions hand them over unchanged because JSON escapes
 * them. Progress is the one part that writes to a stream, and its shown_ flag links drawing with
 * clear, which has to run before other output goes to the same terminal.
 */
#include "tool/tool_output.h"

#include "common/json_store.h"
#include "projects/project_record.h"
#include "projects/project_store.h"

#include <ostream>

using nlohmann::ordered_json;

namespace tool {
namespace {

// A context as one line: line breaks and tabs of the paragraph become blanks.
std::string one_line(std::string text) {
    // Works byte by byte without harming UTF-8, whose multi-byte characters contain no byte below
    // 0x80. The length stays the same, so "a\r\nb" becomes "a", two blanks and "b".
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

} // namespace

std::string list_text(const projects::ProjectTable& projects, const template_library::TemplateList& templates) {
    std::string text = "项目编号\t名称\t变量数\n";
    // An iterator is needed here because the project id is the JSON key, which a plain range-for
    // would not give.
    for (auto it = projects.begin(); it != projects.end(); ++it)
        text += it.key() + '\t' + one_line(projects::record_text(*it, "name")) + '\t' +
                std::to_string(projects::record_variables(*it).size()) + '\n';
    text += "\n模板名称\t路径\n";
    for (const auto& [name, path] : templates)
        text += name + '\t' + path + '\n';
    return text;
}

std::string list_json(const projects::ProjectTable& projects, const template_library::TemplateList& templates,
                      const std::string& output_name_rule) {
    // Both arrays exist before the loops run, so an empty table still prints as [] and readers can
    // rely on the keys.
    ordered_json list = {{"projects", ordered_json::array()}, {"templates", ordered_json::array()}};
    for (auto it = projects.begin(); it != projects.end(); ++it)
        list["projects"].push_back({{"id", it.key()},
                                    {"name", projects::record_text(*it, "name")},
                                    {"variable_count", projects::record_variables(*it).size()}});
    for (const auto& [name, path] : templates)
        list["templates"].push_back({{"name", name}, {"path", path}});
    list["output_name_rule"] = output_name_rule;
    return jsonstore::dump_store_json(list, -1) + '\n';
}

std::string check_text(const generation::InspectionReport& report) {
    std::string text = "变量名\t值\t正文\t表格\t页眉\t页脚\t合计\n";
    // A variable A with value x, found twice in the body and once in a table, gives "A, x, 2, 1,
    // 0, 0, 3" with tabs between the cells. The total comes from the report and is not added up
    // here.
    for (const generation::VariableUse& v : report.variables) {
        text += one_line(v.name) + '\t' + one_line(v.value);
        for (std::size_t n : {v.body, v.tables, v.headers, v.footers, v.total})
            text += '\t' + std::to_string(n);
        // The mark is an eighth cell without a heading; rows with occurrences end after the
        // seventh.
        text += v.total == 0 ? "\t未出现\n" : "\n";
    }
    if (report.copies_template)
        text += "项目没有变量，生成时将原样复制模板\n";
    text += "\n不会被替换的位置:\n";
    for (const generation::UnvisitedName& n : report.not_visited)
        text += std::string(generation::label(n.place)) + '\t' + one_line(n.name) + '\t' + n.part + '\t' +
                one_line(n.context) + '\n';
    if (report.not_visited.empty())
        text += "无\n";
    // An empty note prints nothing. Otherwise it closes the section on places that are not filled,
    // together with the setting that changes this.
    if (const std::string note = generation::extended_fill_note(report); !note.empty())
        text += one_line(note) + "（config.json 中的 \"extended_fill\": true）\n";
    text += "\n疑似未填写的占位符:\n";
    for (const generation::Leftover& l : report.leftovers)
        text += std::string(generation::label(l.place)) + '\t' + one_line(l.text) + '\t' + one_line(l.context) + '\n';
    if (report.leftovers.empty())
        text += "无\n";
    // With found() at 2 and three variables, the line starts "找到 2/3 个变量".
    text += "\n找到 " + std::to_string(report.found()) + "/" + std::to_string(report.variables.size()) + " 个变量, " +
            std::to_string(report.not_visited.size()) + " 处不会被替换的位置, " +
            std::to_string(report.leftovers.size()) + " 处疑似未填写的占位符\n";
    return text;
}

std::string check_json(const std::string& project, const std::string& template_name,
                       const generation::InspectionReport& report) {
    // The key order here is the printed order, since ordered_json keeps insertion order.
    // justified_breaks appears in this form alone; check_text does not print it.
    ordered_json check = {{"project", project},
                          {"template", template_name},
                          {"variables", ordered_json::array()},
                          {"not_visited", ordered_json::array()},
                          {"leftovers", ordered_json::array()},
                          {"justified_breaks", ordered_json::array()}};
    for (const generation::VariableUse& v : report.variables)
        check["variables"].push_back({{"name", v.name},
                                      {"value", v.value},
                                      {"body", v.body},
                                      {"tables", v.tables},
                                      {"headers", v.headers},
                                      {"footers", v.footers},
                                      {"total", v.total}});
    // Places are written with json_name here and with label in check_text, so rewording the text
    // output leaves the JSON values alone.
    for (const generation::UnvisitedName& n : report.not_visited)
        check["not_visited"].push_back(
            {{"name", n.name},
             {"place", generation::json_name(n.place)},
             {"part", n.part},
             {"context", n.context},
             {"extended_fill", n.extended_fill}});
    for (const generation::Leftover& l : report.leftovers)
        check["leftovers"].push_back(
            {{"text", l.text}, {"place", generation::json_name(l.place)}, {"context", l.context}});
    for (const generation::JustifiedBreak& b : report.justified_breaks)
        check["justified_breaks"].push_back(
            {{"name", b.name}, {"place", generation::json_name(b.place)}, {"context", b.context}});
    return jsonstore::dump_store_json(check, -1) + '\n';
}

// One entry in any of the three lists is enough. justified_breaks does not count, so a report
// holding nothing else gives false.
bool has_findings(const generation::InspectionReport& report) {
    return !report.not_visited.empty() || !report.names_left.empty() || !report.leftovers.empty();
}

std::string tidy_text(const app::TemplateTidy& tidy) {
    std::string out = tidy.result.second + '\n';
    for (const std::string& line : app::tidy_refusal_lines(tidy.report))
        out += "未合并: " + line + '\n';
    return out;
}

std::string tidy_json(const std::string& template_name, const app::TemplateTidy& tidy) {
    // An empty new_template becomes JSON null, not "". Both branches are spelled as ordered_json
    // because the conditional operator needs a common type.
    ordered_json object = {
        {"template", template_name},
        {"message", tidy.result.second},
        {"new_template", tidy.new_template.empty() ? ordered_json() : ordered_json(tidy.new_template)},
        {"joined", ordered_json::array()},
        {"not_joined", ordered_json::array()}};
    for (const generation::NameOccurrence& o : tidy.report.joined)
        object["joined"].push_back(
            {{"name", o.name}, {"place", o.place_key}, {"part", o.part}, {"context", o.context}});
    // These entries carry a reason, taken from how the name is split; the joined ones above have
    // none.
    for (const generation::NameOccurrence& o : tidy.report.not_joined)
        object["not_joined"].push_back({{"name", o.name},
                                        {"place", o.place_key},
                                        {"part", o.part},
                                        {"reason", generation::json_name(o.split)},
                                        {"context", o.context}});
    return jsonstore::dump_store_json(object, -1) + '\n';
}

std::string document_json_line(const DocumentOutcome& outcome) {
    ordered_json line = {{"project", outcome.project}, {"template", outcome.template_name}, {"ok", outcome.ok}};
    // The same text field goes under "path" on success and "error" on failure, so a line has
    // exactly one of the two keys.
    line[outcome.ok ? "path" : "error"] = outcome.text;
    // Tests first whether there is a PDF result at all, then its value: unset writes neither key,
    // true writes "pdf", false writes "pdf_error".
    if (outcome.pdf_ok)
        line[*outcome.pdf_ok ? "pdf" : "pdf_error"] = outcome.pdf_text;
    if (!outcome.warnings.empty())
        line["warnings"] = outcome.warnings;
    // No line break is added, unlike in the other JSON functions; the caller has to end the line.
    return jsonstore::dump_store_json(line, -1);
}

// A total of 0 switches the display off for good, so "0/0" is never drawn. The check reads the
// parameter because total_ is declared last and is not yet set at that point.
Progress::Progress(std::ostream& err, bool enabled, std::size_t total)
    : err_(err), enabled_(enabled && total > 0), total_(total) {
    draw();
}

// Counts even when the display is off.
void Progress::advance() {
    ++done_;
    draw();
}

void Progress::draw() {
    if (!enabled_)
        return;
    // The carriage return goes back to the line start and the escape sequence erases what is left
    // to the right, such as the tail of a longer note. The flush is needed because no line break
    // follows.
    err_ << '\r' << done_ << '/' << total_ << "\x1b[K" << std::flush;
    shown_ = true;
}

// Leaves the count alone; the next advance overwrites the text with it. The text should be a
// single line, as the carriage return cannot go back over earlier rows.
void Progress::note(const std::string& text) {
    if (!enabled_)
        return;
    err_ << '\r' << text << "\x1b[K" << std::flush;
    shown_ = true;
}

// Writes nothing when the line is already clean, so repeated calls are harmless and a disabled
// display emits no escape sequences. The count is kept, and a later advance carries on from it.
void Progress::clear() {
    if (!shown_)
        return;
    err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
}

} // namespace tool
