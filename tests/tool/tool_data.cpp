/*
 * Builds a fresh data folder on disk for each ToolData and runs the tool binary against it. The
 * constructor lays down templates, settings and projects in that order, all below one temporary
 * root. The project records take their values from project_variables, which the tests also call
 * for the values they expect, so a change there moves both sides together.
 */
#include "tool_data.h"

#include "projects/project_store.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace testing_support;

std::vector<std::pair<std::string, std::string>> project_variables(int n) {
    const std::string p = "P" + std::to_string(n);
    return {{"Page 1", "第一页 " + p + "-BODY"},
            {"Section 1", "页眉一 " + p + "-HEAD"},
            {"First page", "首页 " + p + "-FIRST"},
            {"Primary (Odd-Page) Footer content", "主页脚 " + p + "-FOOT"}};
}

// root is declared first in the struct, so it exists when data and out are derived from it. out is
// only named here; tests rely on it being absent until a document is saved.
ToolData::ToolData() : data(root / "data"), out(root / "out") {
    fs::create_directories(data / "templates");
    fs::copy_file(fs::path(QUORVANE_TEST_DATA_DIR) / "expected-page-section-break.docx",
                  data / "templates" / utf8_path("合同.docx"));
    fs::copy_file(fs::path(QUORVANE_TEST_DATA_DIR) / "doc-add-section.docx", data / "templates" / utf8_path("附录.docx"));
    // The text begins with a zip signature, so looking at the first four bytes is not enough to
    // notice the damage.
    write_text(data / "templates" / utf8_path("坏.docx"), "PK\x03\x04 this is no zip archive");
    write_text(
        data / "config.json",
        jsonstore::dump_store_json({{"save_path", out.string()}, {"template_dir", (data / "templates").string()}}, 4));
    ordered_json projects = ordered_json::object();
    // The slash in the third name is on purpose: it cannot stand in a folder name, and the
    // generation test expects 项目_三.
    const char* names[] = {"项目一", "项目二", "项目/三"};
    for (int n = 1; n <= 3; ++n) {
        ordered_json variables = ordered_json::object();
        for (const auto& [name, value] : project_variables(n))
            variables[name] = value;
        const std::string id = "P" + std::to_string(n);
        projects[id] = projects::make_project_record(id, names[n - 1], "", "", "2026-12-01 09:00:00", variables);
    }
    // The project without variables, for the cases in which a template is copied as it is.
    projects["旧.docx"] =
        projects::make_project_record("旧.docx", "旧项目", "", "", "2026-12-01 09:00:00", ordered_json::object());
    write_text(data / "projects.json", jsonstore::dump_store_json(projects, 2));
}

SplitRunResult ToolData::run(const std::vector<std::string>& args, const std::vector<std::string>& env) const {
    return run_program_split(QUORVANE_TOOL_BINARY, root.path(), args, "", env);
}

std::vector<std::string> ToolData::template_names() const {
    std::vector<std::string> names;
    // Not sorted: the order is whatever the file system gives, so tests look a template's position
    // up and do not assume it.
    for (const auto& entry : fs::directory_iterator(data / "templates"))
        names.push_back(entry.path().filename().string());
    return names;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\nb\n" gives "a" and "b" and leaves start at 4, the size of the text.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Text after the last line break is not in the result, so it fails the test here. Empty text
    // passes and gives no lines.
    EXPECT_EQ(start, text.size()) << "output does not end in a line break";
    return lines;
}
