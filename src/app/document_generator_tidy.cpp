/*
 * Joins variable names that lie split in a template's text and saves the result as a new template
 * beside the old one. tidy_template gathers the names from the projects' records, has
 * generation::join_split_names work on the opened document, and writes a file only when at least
 * one name was joined. The report goes back in the TemplateTidy, and tidy_refusal_lines turns its
 * unjoined entries into text.
 */
#include "app/document_generator.h"
#include "common/file_util.h"
#include "common/new_file.h"
#include "common/system_error_text.h"
#include "generation/output_files.h"
#include "generation/template_names.h"

#include <filesystem>
#include <set>

namespace app {

namespace fs = std::filesystem;

std::vector<std::string> tidy_refusal_lines(const generation::TidyReport& report) {
    std::vector<std::string> lines;
    for (const generation::NameOccurrence& o : report.not_joined)
        lines.push_back(o.name + "（" + o.place + "）: " + generation::label(o.split));
    return lines;
}

TemplateTidy DocumentGenerator::tidy_template(const std::string& template_name) {
    TemplateTidy tidy;
    if (auto refused = unknown_template(template_name)) {
        tidy.result = {false, *refused};
        return tidy;
    }
    const fs::path template_path = fs::u8path(templates.find(template_name)->second);
    generation::NameSearch search;
    // A name found in several projects goes into the search once, at its first position.
    std::set<std::string> seen;
    for (const auto& record : projects) {
        const nlohmann::ordered_json& map = projects::record_variables(record);
        for (auto it = map.begin(); it != map.end(); ++it)
            if (seen.insert(it.key()).second)
                search.names.push_back(it.key());
    }
    try {
        docx::Document document = docx::Document::open(template_path);
        tidy.report = generation::join_split_names(document, search);
        const std::size_t joined = tidy.report.joined.size();
        // Having nothing to join still counts as success, but new_template stays empty because no
        // file was written.
        if (joined == 0) {
            tidy.result = {true, tidy.report.not_joined.empty() ? "未发现被拆分的变量名，无需整理"
                                                                : "没有可以合并的被拆分变量名，未保存新模板"};
            return tidy;
        }
        const std::string stem = template_path.stem().u8string();
        // The document is saved under the temporary path handed to the callback; the name reported
        // below comes from the returned path, not from the stem built here.
        const fs::path written =
            fileutil::write_new_file(template_path.parent_path(), stem + "_整理.docx", "模板文件夹",
                                     [&](const fs::path&, const fs::path& temporary) { document.save(temporary); });
        tidy.new_template = written.filename().u8string();
        tidy.result = {true, "已合并 " + std::to_string(joined) + " 处被拆分的变量名；" +
                                 std::to_string(tidy.report.format_refusals()) +
                                 " 处因格式不同未合并；新模板已保存为 “" + tidy.new_template + "”"};
    } catch (const std::exception& e) {
        // Building the message can still throw after the name was set, so it is cleared: a failed
        // result names no new template.
        tidy.new_template.clear();
        tidy.result = {false, "整理模板失败: " + fileutil::describe_error(e)};
    }
    return tidy;
}

} // namespace app
