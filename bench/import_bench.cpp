// Times the import of a 10,000-row, 30-column project sheet and the export of 50,000 projects through the core
// object, as the window and quorvane-tool run them. Peak memory: run one step under /usr/bin/time -v.
//
// Usage: import_bench prepare DIR   writes DIR/import (projects.json with 5,000 projects, sheet.xlsx with 10,000
//                                   rows: 5,000 of them update those projects, 5,000 are new) and DIR/export
//                                   (projects.json with 50,000 projects of 25 variables each)
//        import_bench import DIR    reads the sheet, plans the import and writes projects.json
//        import_bench export DIR    exports the 50,000 projects as .xlsx, then as .csv

#include "app/document_generator.h"
#include "common/json_store.h"
#include "projects/project_record.h"
#include "projects/project_sheet.h"
#include "sheets/sheet.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Together with the five project fields these make the 30 columns of the sheet.
constexpr int kVariables = 25;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Depends on nothing but its two numbers, so the stores and the sheet get equal text for the same
// project and variable. The variable number picks one of four kinds of text in turn.
std::string value(int project, int variable) {
    switch (variable % 4) {
    case 0: return "滨江花园" + std::to_string(project % 97) + "期第" + std::to_string(variable) + "项";
    // Project 3000 gives 111000 % 100000, so "11000.50".
    case 1: return std::to_string(project * 37 % 100000) + ".50";
    // Ten fixed digits and eight counted ones make 18, more than a spreadsheet number can hold
    // exactly, so such a value survives only as text.
    case 2: return "1101011990" + std::to_string(10000000 + project);
    // Days run from 1 to 28, so they exist in every month: project 40 gives month 5 and day 13.
    default: return "2026年" + std::to_string(project % 12 + 1) + "月" + std::to_string(project % 28 + 1) + "日";
    }
}

ordered_json projects_of(int count) {
    ordered_json table = ordered_json::object();
    // Refers to the storage inside `table`, so entries appended here are part of the returned
    // object. With 50,000 projects, a search through the earlier keys for each new one would make
    // the work grow with the square of the count.
    auto& entries = table.get_ref<ordered_json::object_t&>();
    for (int p = 0; p < count; ++p) {
        ordered_json variables = ordered_json::object();
        for (int v = 0; v < kVariables; ++v)
            variables["{变量" + std::to_string(v) + "}"] = value(p, v);
        // Must be built the same way as in the sheet's rows: the ids are what makes rows 0 to 4999
        // match stored projects.
        const std::string id = "P-" + std::to_string(100000 + p);
        // Appended without ordered_map's search for an existing key: the ids are distinct.
        entries.emplace_back(id, projects::make_project_record(id, "项目" + std::to_string(p), "说明", "经理",
                                                               "2026-01-01 08:00:00", std::move(variables)));
    }
    return table;
}

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

int prepare(const fs::path& dir) {
    fs::create_directories(dir / "import");
    fs::create_directories(dir / "export");
    write(dir / "import" / "projects.json", jsonstore::dump_store_json(projects_of(5000), 2));
    write(dir / "export" / "projects.json", jsonstore::dump_store_json(projects_of(50000), 2));
    // 10,000 rows of 30 columns: the five fields and 25 variables; every update changes one value in five.
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"项目编号", "项目名称", "项目描述", "项目经理", "创建时间"});
    // The headings must equal the variable names in projects.json, braces included, or the columns
    // would not refer to the same variables.
    for (int v = 0; v < kVariables; ++v)
        rows[0].push_back("{变量" + std::to_string(v) + "}");
    for (int p = 0; p < 10000; ++p) {
        std::vector<std::string> row = {"P-" + std::to_string(100000 + p), "项目" + std::to_string(p), "说明",
                                        "经理", "2026-01-01 08:00:00"};
        // Variables 0, 5, 10, 15 and 20 get a changed text, five of the 25. For the first 5,000
        // rows the other 20 equal the stored values, so the import rules meet both changed and
        // unchanged cells.
        for (int v = 0; v < kVariables; ++v)
            row.push_back(v % 5 == 0 ? value(p, v) + "（改）" : value(p, v));
        rows.push_back(std::move(row));
    }
    sheets::WriteOptions options;
    options.text_columns_from = projects::kFirstVariableColumn;
    options.replace_existing = true;
    sheets::write_sheet(dir / "import" / "sheet.xlsx", rows, options);
    std::cout << "prepared " << dir << std::endl;
    return 0;
}

// Times the steps of an import one by one. It ends by writing projects.json, so prepare has to run
// again before a repetition; otherwise the sheet would be compared with values already imported.
int run_import(const fs::path& dir) {
    std::istringstream in;
    std::ostringstream out;
    auto start = std::chrono::steady_clock::now();
    app::DocumentGenerator core((dir / "import").string(), in, out);
    const double load = seconds_since(start);
    // The two halves of plan_project_import apart: the spreadsheet layer's read, then the import rules.
    start = std::chrono::steady_clock::now();
    const sheets::Sheet sheet = sheets::read_sheet(dir / "import" / "sheet.xlsx");
    const double read = seconds_since(start);
    start = std::chrono::steady_clock::now();
    // This plan is only timed and counted. The one that gets applied comes from the core's own
    // call below, which is given the path and reads the sheet again, so `planned` covers both
    // halves. The import time is a fixed text and does not depend on the clock.
    const projects::ImportPlan rules = projects::plan_import(core.projects, sheet, "2026-12-14 09:00:00");
    const double ruled = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const projects::ImportPlan plan = core.plan_project_import((dir / "import" / "sheet.xlsx").string());
    const double planned = seconds_since(start);
    // Stops before anything is applied, so projects.json stays as it was when the sheet cannot be
    // planned.
    if (plan.failure) {
        std::cerr << *plan.failure << std::endl;
        return 1;
    }
    // The lines are built for their cost; only their number is printed.
    start = std::chrono::steady_clock::now();
    const std::vector<std::string> lines = projects::import_lines(plan);
    const double listed = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const projects::SaveOutcome saved = core.apply_project_import(plan);
    const double applied = seconds_since(start);
    std::printf("import: %s; %zu preview lines\n", projects::import_summary(plan).c_str(), lines.size());
    std::printf("  load 5,000 projects %.3f s; read + plan 10,000x30 sheet %.3f s (read alone %.3f s, rules alone "
                "%.3f s, %zu changes); preview lines %.3f s; apply + write projects.json %.3f s (%s)\n",
                load, planned, read, ruled, rules.projects.size(), listed, applied,
                saved ? "saved" : saved.message.c_str());
    return saved ? 0 : 1;
}

int run_export(const fs::path& dir) {
    std::istringstream in;
    std::ostringstream out;
    auto start = std::chrono::steady_clock::now();
    app::DocumentGenerator core((dir / "export").string(), in, out);
    const double load = seconds_since(start);
    // One loaded core serves both formats, so the load time is reported once, apart from the
    // exports.
    for (const char* ending : {".xlsx", ".csv"}) {
        // The process id keeps two runs on the same folder from writing to the same file.
        const fs::path file = dir / "export" / ("out-" + std::to_string(::getpid()) + ending);
        start = std::chrono::steady_clock::now();
        const Result result = core.export_projects(file.string());
        const double took = seconds_since(start);
        // With an error code, a file missing after a failed export does not throw in file_size,
        // and the export's own message still gets printed.
        std::error_code ec;
        std::printf("export of %zu projects as %s: %.3f s, %.1f MB (%s)\n", core.projects.size(), ending, took,
                    static_cast<double>(fs::file_size(file, ec)) / 1e6, result.first ? "ok" : result.second.c_str());
        // Removed after its size was taken, so the folder goes back to what prepare wrote.
        fs::remove(file, ec);
    }
    std::printf("  (load of the 50,000 projects: %.3f s)\n", load);
    return 0;
}

} // namespace

// Exit status 2 stands for a wrong call, 1 for a step that failed.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: import_bench prepare|import|export DIR" << std::endl;
        return 2;
    }
    const std::string mode = argv[1];
    const fs::path dir = argv[2];
    // Failures in the file system, the JSON store or the core arrive as exceptions; here they
    // become a message and status 1.
    try {
        if (mode == "prepare")
            return prepare(dir);
        if (mode == "import")
            return run_import(dir);
        if (mode == "export")
            return run_export(dir);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    // Reached only for an unknown mode, because each known one returns above.
    std::cerr << "unknown mode " << mode << std::endl;
    return 2;
}
