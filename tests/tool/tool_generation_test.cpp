// quorvane-tool generate through the real binary: the documents equal what quorvane --cli makes for the same
// project and template, failures never stop a run, --json lines parse, and progress is drawn only on a terminal.
#include "docx/docx_fixture.h"
#include "support/program_binary.h"
#include "tool_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iterator>
#include <regex>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace testing_support;

namespace {

// Every entry of a .docx package by name, inflated.
std::map<std::string, std::string> entries_of(const fs::path& docx) {
    // A map compares by name and inflated content, so two packages count as equal even if their
    // entries are stored in another order or compressed differently.
    std::map<std::string, std::string> entries;
    for (const fixture::RawEntry& raw : fixture::read_raw(docx))
        entries[raw.name] = fixture::read_entry(docx, raw.name);
    return entries;
}

std::size_t position_of(const std::vector<std::string>& names, const std::string& name) {
    // A name that is not in the list gives names.size(), one past the last valid position.
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// Makes the same six documents twice, once with the tool and once through the console menu, and
// compares them pair by pair.
TEST(ToolGenerate, ThreeProjectsTwoTemplatesEqualTheConsoleDocuments) {
    ToolData d;
    const auto before = snapshot(d.data);
    const SplitRunResult run = d.run({"-d", d.data.string(), "generate", "P1", "P2", "P3", "合同.docx", "附录.docx"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    // Compared before the console program is installed into the data folder, which would change
    // the snapshot.
    EXPECT_EQ(snapshot(d.data), before);
    const std::vector<std::string> paths = lines_of(run.out);
    // Three projects times two templates. The loop at the end indexes paths up to 5, so a shorter
    // list has to stop the test here.
    ASSERT_EQ(paths.size(), 6u);

    // The same six documents through quorvane's console menu, choice 4, project and template by number.
    const fs::path quorvane = install_binary(d.data);
    // The menu takes a template by its number in the folder's listing order, which differs between
    // file systems, so the number is looked up by name.
    const std::vector<std::string> names = d.template_names();
    // Both templates of one project come before the next project. This is the order of the tool's
    // output, so paths[i], pairs[i] and console_paths[i] belong together.
    const std::vector<std::pair<std::string, std::string>> pairs = {{"P1", "合同.docx"}, {"P1", "附录.docx"},
                                                                    {"P2", "合同.docx"}, {"P2", "附录.docx"},
                                                                    {"P3", "合同.docx"}, {"P3", "附录.docx"}};
    const char* folders[] = {"项目一", "项目二", "项目_三"};
    std::string input;
    // Each document takes three input lines: the menu choice, the project number and the template
    // number counted from 1. For P2 and a template at position 0 that is 4, 2 and 1. The digit of
    // the id serves as the project number because P1 to P3 are stored first and in that order.
    for (const auto& [project, name] : pairs)
        input += "4\n" + project.substr(1) + "\n" + std::to_string(position_of(names, name) + 1) + "\n";
    fs::create_directory(d.root / "cwd");
    // The 5 after the last document ends the menu, and the program has to exit with 0.
    const RunResult console = run_program(quorvane, d.root / "cwd", {"--cli"}, input + "5\n");
    ASSERT_EQ(console.exit_code, 0);
    std::vector<fs::path> console_paths;
    const std::regex success("生成文档\\.\\.\\.\n文档生成成功！保存路径: ([^\n]*)\n");
    // A default-constructed sregex_iterator marks the end. Group 1 of each match is the path up to
    // the line break.
    for (std::sregex_iterator it(console.output.begin(), console.output.end(), success), end; it != end; ++it)
        console_paths.push_back(utf8_path((*it)[1].str()));
    ASSERT_EQ(console_paths.size(), 6u) << console.output;

    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(pairs[i].first + " " + pairs[i].second);
        const fs::path path = utf8_path(paths[i]);
        // Two documents belong to each project, so i / 2 picks the folder: 4 and 5 give 项目_三.
        EXPECT_EQ(path.parent_path(), d.out / utf8_path(folders[i / 2]));
        const std::string base = utf8_path(pairs[i].second).stem().string();
        // The file name is the template's stem, eight digits, six digits and, where needed, a
        // counter. The stem goes into the expression unescaped, which works because neither name
        // holds a special character.
        EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(base + R"(_\d{8}_\d{6}(_\d+)?\.docx)")))
            << path;
        // If both paths named one file, the comparisons below would compare it with itself and
        // prove nothing.
        EXPECT_NE(path, console_paths[i]);
        const auto tool_entries = entries_of(path);
        // The main part is compared on its own first, so a difference in the body text shows up
        // apart from one in another entry.
        EXPECT_EQ(tool_entries.at("word/document.xml"), fixture::read_entry(console_paths[i], "word/document.xml"));
        EXPECT_EQ(tool_entries, entries_of(console_paths[i]));
        // Index 0 is the value of "Page 1". Finding it proves that the documents were filled,
        // since two unfilled copies would be equal as well.
        const std::string value = project_variables(static_cast<int>(i / 2) + 1)[0].second;
        if (pairs[i].second == "合同.docx") {
            EXPECT_NE(tool_entries.at("word/document.xml").find(value), std::string::npos);
        }
    }
}

// Mixes options and plain arguments for projects and templates. Two projects and two templates
// make four documents, of which only P1 with the damaged template fails.
TEST(ToolGenerate, FailuresGoToStandardErrorAndTheRunGoesOn) {
    ToolData d;
    const SplitRunResult run =
        d.run({"-d", d.data.string(), "generate", "-p", "旧.docx", "P1", "坏.docx", "--template", "合同.docx"});
    // Status 2 tells that a document failed even though three others were made.
    EXPECT_EQ(run.exit_code, 2);
    const std::vector<std::string> paths = lines_of(run.out);
    // The project without variables gets a plain copy even of the damaged template.
    ASSERT_EQ(paths.size(), 3u);
    // Equal bytes show that the damaged file was copied without being opened as a package.
    EXPECT_EQ(read_text(utf8_path(paths[0])), read_text(d.data / "templates" / utf8_path("坏.docx")));
    // The folder carries the project's name, 旧项目, and not its id 旧.docx.
    EXPECT_EQ(utf8_path(paths[1]).parent_path(), d.out / utf8_path("旧项目"));
    EXPECT_EQ(utf8_path(paths[2]).parent_path(), d.out / utf8_path("项目一"));
    // Besides the failure, stderr holds only the warnings of the documents made: the copies say they are copies.
    std::string failures;
    std::size_t copied = 0;
    // Sorts the lines by the warning sign. Warnings about other documents are accepted but not
    // counted; only the two copy notices add to copied, each comparison counting as 0 or 1.
    for (const std::string& line : lines_of(run.err)) {
        if (line.find(": ⚠ ") == std::string::npos)
            failures += line + "\n";
        else
            copied += line == "quorvane-tool: " + paths[0] + ": ⚠ 项目没有变量，已原样复制模板" ||
                      line == "quorvane-tool: " + paths[1] + ": ⚠ 项目没有变量，已原样复制模板";
    }
    EXPECT_EQ(copied, 2u) << run.err;
    // regex_match has to cover the whole text, so exactly one failure line may be there. The
    // reason after the prefix is left open.
    EXPECT_TRUE(
        std::regex_match(failures, std::regex("quorvane-tool: 项目 'P1'，模板 '坏\\.docx': 生成文档失败: [^\n]+\n")))
        << run.err;
}

// Runs all four projects with all three templates, which gives twelve lines, and reads each line's
// project and template from its index.
TEST(ToolGenerate, JsonLinesParseInProjectMajorOrder) {
    ToolData d;
    const SplitRunResult run =
        d.run({"-d", d.data.string(), "generate", "--json", "--all-projects", "--all-templates"});
    EXPECT_EQ(run.exit_code, 2);
    const std::vector<std::string> lines = lines_of(run.out);
    const std::vector<std::string> names = d.template_names();
    // Needed before the loop: i / names.size() must stay below 4 to be a valid index into
    // projects.
    ASSERT_EQ(lines.size(), 4 * names.size());
    const char* projects[] = {"P1", "P2", "P3", "旧.docx"};
    std::size_t failures = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const ordered_json line = ordered_json::parse(lines[i]);
        // A document that still holds something unfilled says what, last; a copied template always does.
        const bool copied = line["project"] == "旧.docx";
        // The four fields are project, template, ok and either path or error; warnings is the
        // optional fifth.
        ASSERT_EQ(line.size(), line.contains("warnings") ? 5u : 4u);
        if (copied)
            EXPECT_EQ(line["warnings"], ordered_json::array({"项目没有变量，已原样复制模板"}));
        if (line.contains("warnings")) {
            EXPECT_EQ(std::prev(line.end()).key(), "warnings");
            for (const auto& warning : line["warnings"])
                EXPECT_TRUE(warning.is_string());
        }
        // The iterator walks the fields in written order, and each ++key below moves it on by one.
        // Removing or reordering one of those checks shifts all that follow.
        auto key = line.begin();
        EXPECT_EQ(key.key(), "project");
        EXPECT_EQ(line["project"], projects[i / names.size()]);
        EXPECT_EQ((++key).key(), "template");
        EXPECT_EQ(line["template"], names[i % names.size()]);
        EXPECT_EQ((++key).key(), "ok");
        // The damaged template fails only for projects with variables, since 旧.docx just copies
        // it. That makes the three failures expected after the loop.
        const bool fails = names[i % names.size()] == "坏.docx" && line["project"] != "旧.docx";
        EXPECT_EQ(line["ok"], !fails);
        EXPECT_EQ((++key).key(), fails ? "error" : "path");
        if (fails) {
            ++failures;
            // rfind with start 0 can match only at the very beginning, so this is a test for the
            // prefix.
            EXPECT_EQ(line["error"].get<std::string>().rfind("生成文档失败: ", 0), 0u);
        } else {
            EXPECT_TRUE(fs::is_regular_file(utf8_path(line["path"].get<std::string>())));
        }
    }
    EXPECT_EQ(failures, 3u);
    // Only the three failures reach standard error; with --json the warnings stay in the lines
    // themselves.
    EXPECT_EQ(lines_of(run.err).size(), 3u);
}

// P1 is named twice in one run and the run is repeated, so four documents want the same folder and
// stem. They can fall within one second, where the time in the name does not tell them apart.
TEST(ToolGenerate, NeverOverwritesAnEarlierDocument) {
    ToolData d;
    const std::vector<std::string> args = {"-d", d.data.string(), "generate", "P1", "P1", "合同.docx"};
    std::vector<std::string> paths = lines_of(d.run(args).out);
    for (const std::string& p : lines_of(d.run(args).out))
        paths.push_back(p);
    ASSERT_EQ(paths.size(), 4u);
    // std::unique compares neighbours only, so equal paths have to be brought together first.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
    for (const std::string& p : paths)
        EXPECT_TRUE(fs::is_regular_file(utf8_path(p))) << p;
}

#ifndef _WIN32 // script(1), which gives the program a terminal, and the shell's quoting are Linux's
// Looks at the raw bytes the tool sends to a terminal. A carriage return goes back to the start of
// the line and ESC [K erases the rest of it.
TEST(ToolGenerate, ProgressOnlyWhenStandardErrorIsATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script (util-linux) is not installed";
    ToolData d;
    // script gives the program a terminal; standard output still goes to a file.
    const std::string command = "'" + std::string(QUORVANE_TOOL_BINARY) + "' -d '" + d.data.string() +
                                "' generate P1 P2 合同.docx 坏.docx > '" + (d.root / "stdout").string() + "'";
    const std::string run = "cd '" + d.root.path().string() + "' && script -qec \"" + command + "\" /dev/null > '" +
                            (d.root / "terminal").string() + "'";
    // std::system returns a wait status, from which WEXITSTATUS takes the exit code. With -e,
    // script passes on the tool's own code, here 2 for the damaged template.
    EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 2);
    const std::string terminal = read_text(d.root / "terminal");
    // Two projects times two templates are four steps, and the count starts at 0. Failed documents
    // count too, otherwise 4/4 would not be reached.
    for (const char* step : {"\r0/4\x1b[K", "\r1/4\x1b[K", "\r2/4\x1b[K", "\r3/4\x1b[K", "\r4/4\x1b[K"})
        EXPECT_NE(terminal.find(step), std::string::npos) << step;
    // A failure line starts on a wiped line, and the display is wiped at the end.
    EXPECT_NE(terminal.find("\r\x1b[Kquorvane-tool: 项目 'P1'"), std::string::npos);
    // The wiping sequence is four bytes long: carriage return, ESC, [ and K.
    EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\x1b[K");
    // The two documents from 合同.docx; the damaged template gives no path for either project.
    EXPECT_EQ(lines_of(read_text(d.root / "stdout")).size(), 2u);

    // Standard output on the same terminal: each path starts on a wiped line, never after a count.
    const std::string both = "cd '" + d.root.path().string() + "' && script -qec \"'" + QUORVANE_TOOL_BINARY +
                             "' -d '" + d.data.string() + "' generate P1 P2 合同.docx\" /dev/null > '" +
                             (d.root / "both").string() + "'";
    EXPECT_EQ(WEXITSTATUS(std::system(both.c_str())), 0);
    const std::string shared = read_text(d.root / "both");
    EXPECT_NE(shared.find("\r\x1b[K" + d.out.string()), std::string::npos) << shared;
    // Finds a count that is followed by anything but a carriage return, such as "1/2", ESC [K and
    // then a path on the same line.
    EXPECT_FALSE(std::regex_search(shared, std::regex("/\\d+\x1b\\[K[^\r]"))) << shared;

    // Without a terminal there is no display at all.
    const SplitRunResult plain = d.run({"-d", d.data.string(), "generate", "P1", "合同.docx"});
    EXPECT_EQ(plain.err, "");
}
#endif

} // namespace
