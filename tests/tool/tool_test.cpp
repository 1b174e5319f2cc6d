// quorvane-tool's command line through the real binary: a table of command lines, each with its exit status, its
// exact standard output and a pattern for its standard error. No row may change the application data.
#include "common/folder_lock.h"
#include "tool/help_texts.h"
#include "tool_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace testing_support;

namespace {

// `text` as a regular expression that matches exactly it.
std::string lit(const std::string& text) {
    // Compiled on the first call and kept for the later ones. The class lists the ECMAScript
    // metacharacters, backslash included, and not the hyphen, which is plain outside brackets.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // In the replacement $& stands for the matched character, so each metacharacter gets a
    // backslash before it: "a.docx" becomes "a\.docx". The bytes of Chinese text match nothing in
    // the class and pass through unchanged.
    return std::regex_replace(text, special, R"(\$&)");
}

// The newline is added after escaping and belongs to the pattern. Since the patterns are matched
// against the whole of standard error, a missing or doubled line end fails the row.
const std::string kHint = lit("；用 quorvane-tool --help 查看用法") + "\n";

// For mistakes in the command line itself: program name, message, then the pointer to --help.
// Message texts may hold brackets, dots and quotes because they are escaped here; passing an
// already escaped message would escape it twice.
std::string usage_error(const std::string& message) {
    return lit("quorvane-tool: " + message) + kHint;
}

// For command lines that are well formed but name something the data cannot supply, such as an
// absent folder, project or template. These messages end without the pointer to --help, so
// choosing between this and usage_error is itself part of what a row checks.
std::string setup_error(const std::string& message) {
    return lit("quorvane-tool: " + message) + "\n";
}

// Rows are written as brace lists, so the order of the members is the order of the values in every
// table below. An empty err is a pattern too: matched against the whole text, it accepts only an
// empty standard error.
struct Row {
    std::string label;
    std::vector<std::string> args;
    int exit_code;
    std::string out; // exact
    std::string err; // regular expression over the whole of standard error
};

// The rows share one data folder, so the snapshot is taken once, before the first of them. A row
// that changes the data therefore fails, and so do the rows after it; look at the first failure.
// Nothing here uses ASSERT, so one bad row does not hide the others, and the trace puts its label
// into each message.
void check_rows(const ToolData& d, const std::vector<Row>& rows) {
    const auto before = snapshot(d.data);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const SplitRunResult run = d.run(row.args);
        EXPECT_EQ(run.exit_code, row.exit_code);
        EXPECT_EQ(run.out, row.out);
        // regex_match has to consume all of standard error, unlike regex_search, so extra output
        // before or after the expected message also fails the row.
        EXPECT_TRUE(std::regex_match(run.err, std::regex(row.err))) << "stderr: " << run.err;
        EXPECT_EQ(snapshot(d.data), before);
        // Checked after successful rows as well: help, version and list must not bring d.out into
        // being any more than a refused command does.
        EXPECT_FALSE(fs::exists(d.out));
    }
}

// The project rows are fixed text and have to follow any change to the test data's projects. The
// template rows are built from template_names(), in its order, so the tool must list templates in
// that same order. The empty line between the two tables comes from the newline that opens the
// second literal.
std::string list_text(const ToolData& d) {
    std::string text = "项目编号\t名称\t变量数\nP1\t项目一\t4\nP2\t项目二\t4\nP3\t项目/三\t4\n旧.docx\t旧项目\t0\n"
                       "\n模板名称\t路径\n";
    for (const std::string& name : d.template_names())
        text += name + "\t" + (d.data / "templates" / utf8_path(name)).string() + "\n";
    return text;
}

// Put together as text instead of through the JSON library, so that a comparison with it pins the
// exact bytes: key order, no spaces, one newline at the end. ListJsonParses looks at the same
// output as parsed data.
std::string list_json(const ToolData& d) {
    std::string json =
        R"({"projects":[{"id":"P1","name":"项目一","variable_count":4},)"
        R"({"id":"P2","name":"项目二","variable_count":4},{"id":"P3","name":"项目/三","variable_count":4},)"
        R"({"id":"旧.docx","name":"旧项目","variable_count":0}],"templates":[)";
    // Keeps the comma away from the first template; with no templates the array stays "[]".
    bool first = true;
    for (const std::string& name : d.template_names()) {
        // The name goes in between quotes as it is, which works while template names contain no
        // quote, backslash or control character. The path goes through dump(), which adds its own
        // quotes and escapes, hence no quote after "path": in the literal.
        json += std::string(first ? "" : ",") + R"({"name":")" + name + R"(","path":)" +
                ordered_json((d.data / "templates" / utf8_path(name)).string()).dump() + "}";
        first = false;
    }
    return json + R"(],"output_name_rule":"{模板名}_{日期}_{时间}"})" + "\n";
}

TEST(ToolCommandLine, HelpVersionAndUsageErrors) {
    ToolData d;
    const std::string data = d.data.string();
    const std::string program_help = tool::help_text(tool::Command::None);
    const std::string list_help = tool::help_text(tool::Command::List);
    const std::string generate_help = tool::help_text(tool::Command::Generate);
    // Most rows give no data folder, and "-d nowhere list -h" still prints help with status 0, so
    // help is settled before the folder is looked at. "--all" is refused because it begins both
    // --all-projects and --all-templates. Operands are told apart by their ending: "generate P1"
    // lacks a template, while "generate 合同.docx" lacks a project. The completion words are
    // tab-separated lines and are compared byte for byte, so a new command or option changes that
    // row too.
    check_rows(
        d, {
               {"--help", {"--help"}, 0, program_help, ""},
               {"-h", {"-h"}, 0, program_help, ""},
               {"help command", {"help"}, 0, program_help, ""},
               {"a command's help", {"list", "--help"}, 0, list_help, ""},
               {"help command naming a command", {"help", "generate"}, 0, generate_help, ""},
               {"check's help", {"check", "-h"}, 0, tool::help_text(tool::Command::Check), ""},
               {"help after operands", {"generate", "P1", "-h"}, 0, generate_help, ""},
               {"help despite a missing data folder", {"-d", "nowhere", "list", "-h"}, 0, list_help, ""},
               {"--version", {"--version"}, 0, tool::version_text(), ""},
               {"-V", {"-V"}, 0, tool::version_text(), ""},
               {"no command", {}, 1, "", usage_error("缺少命令 (list、check、generate、tidy、export、import)")},
               {"unknown command", {"make"}, 1, "", usage_error("未知命令 'make'")},
               {"unknown long option", {"list", "--bogus"}, 1, "", usage_error("未知选项 --bogus")},
               {"unknown short option", {"-x", "list"}, 1, "", usage_error("未知选项 -x")},
               {"option without its argument", {"list", "--data"}, 1, "", usage_error("选项 --data 需要一个参数")},
               {"short option without its argument", {"list", "-d"}, 1, "", usage_error("选项 -d 需要一个参数")},
               {"argument to a flag", {"list", "--json=yes"}, 1, "", usage_error("选项 --json 不接受参数")},
               {"ambiguous abbreviation",
                {"generate", "--all", "a.docx"},
                1,
                "",
                usage_error("选项 --all 不明确，可以是 --all-projects、--all-templates")},
               {"option of another command",
                {"list", "--all-projects"},
                1,
                "",
                usage_error("选项 --all-projects 不适用于命令 list")},
               {"operand to list", {"list", "P1"}, 1, "", usage_error("命令 list 不接受参数 'P1'")},
               {"generate without templates",
                {"-d", data, "generate", "P1"},
                1,
                "",
                usage_error("没有指定模板 (以 .docx 结尾的模板名称或 --all-templates)")},
               {"generate without projects",
                {"-d", data, "generate", "合同.docx"},
                1,
                "",
                usage_error("没有指定项目 (项目编号或 --all-projects)")},
               {"--all-projects beside a project",
                {"generate", "--all-projects", "P1", "合同.docx"},
                1,
                "",
                usage_error("--all-projects 与项目编号 'P1' 不能同时使用")},
               {"check without operands", {"check"}, 1, "", usage_error("命令 check 需要项目编号和模板名称")},
               {"check without a template", {"check", "P1"}, 1, "", usage_error("命令 check 缺少模板名称")},
               {"check with a third operand",
                {"check", "P1", "合同.docx", "附录.docx"},
                1,
                "",
                usage_error("命令 check 只接受项目编号和模板名称，多出参数 '附录.docx'")},
               {"--pdf for list", {"list", "--pdf"}, 1, "", usage_error("选项 --pdf 不适用于命令 list")},
               {"tidy's help", {"tidy", "--help"}, 0, tool::help_text(tool::Command::Tidy), ""},
               {"tidy without a template", {"tidy"}, 1, "", usage_error("命令 tidy 需要模板名称")},
               {"tidy with two templates",
                {"tidy", "合同.docx", "附录.docx"},
                1,
                "",
                usage_error("命令 tidy 只接受一个模板名称，多出参数 '附录.docx'")},
               {"--pdf for tidy", {"tidy", "--pdf", "合同.docx"}, 1, "", usage_error("选项 --pdf 不适用于命令 tidy")},
               {"--template for check",
                {"check", "-t", "x", "P1", "y"},
                1,
                "",
                usage_error("选项 --template 不适用于命令 check")},
               {"--all-templates beside a template",
                {"generate", "P1", "--all-templates", "-t", "x"},
                1,
                "",
                usage_error("--all-templates 与模板 'x' 不能同时使用")},
               {"the bash completion's word lists",
                {"--bash-completion-words"},
                0,
                "command\tlist\t-\t--json\n"
                "command\tcheck\tproject template\t--json\n"
                "command\tgenerate\tname...\t--project --template --all-projects --all-templates --pdf --json "
                "--name\n"
                "command\ttidy\ttemplate\t--json\n"
                "command\texport\tsheet project...\t--sheet --json\n"
                "command\timport\tsheet\t--dry-run --sheet --json\n"
                "command\thelp\tcommand\t-\n"
                "global\t--data --help --version\n"
                "argument\t-d --data\tdata-folder\n"
                "argument\t-p --project\tproject\n"
                "argument\t-t --template\ttemplate\n"
                "argument\t--sheet\ttext\n"
                "argument\t--name\ttext\n",
                ""},
               {"the word lists are asked for alone",
                {"list", "--bash-completion-words"},
                1,
                "",
                usage_error("未知选项 --bash-completion-words")},
           });
}

TEST(ToolCommandLine, DataFolderListAndMissingNames) {
    ToolData d;
    const std::string data = d.data.string();
    // These command lines parse, and the refusal comes from the data. "--data=data" finds d.data
    // because the tool runs in the folder above it; "--js" and "--da" are accepted since each
    // begins just one option. "旧.docx" is the number of an existing project, yet as an operand it
    // counts as a template because of its ending, so the error is about a template. The damaged
    // template ends with status 2, not 1: its name is found, and it fails only when the document
    // is generated.
    check_rows(d,
               {
                   {"data folder missing",
                    {"list", "--data", (d.root / "nowhere").string()},
                    1,
                    "",
                    setup_error("数据文件夹不存在或不是文件夹: " + (d.root / "nowhere").string())},
                   {"data folder is a file",
                    {"-d", (d.data / "config.json").string(), "list"},
                    1,
                    "",
                    setup_error("数据文件夹不存在或不是文件夹: " + (d.data / "config.json").string())},
                   {"list", {"-d", data, "list"}, 0, list_text(d), ""},
                   {"list, data folder relative to the working folder", {"list", "--data=data"}, 0, list_text(d), ""},
                   {"list --json", {"list", "--json", "--data", data}, 0, list_json(d), ""},
                   {"abbreviated options", {"list", "--js", "--da", data}, 0, list_json(d), ""},
                   {"missing project",
                    {"-d", data, "generate", "P1", "P9", "合同.docx"},
                    1,
                    "",
                    setup_error("项目编号 'P9' 不存在")},
                   {"missing template",
                    {"-d", data, "generate", "P1", "无.docx"},
                    1,
                    "",
                    setup_error("模板 '无.docx' 不存在")},
                   {"an operand ending in .docx is a template",
                    {"-d", data, "generate", "P1", "旧.docx"},
                    1,
                    "",
                    setup_error("模板 '旧.docx' 不存在")},
                   {"after -- an option-like word is an operand",
                    {"-d", data, "generate", "合同.docx", "--", "-x"},
                    1,
                    "",
                    setup_error("项目编号 '-x' 不存在")},
                   {"damaged template",
                    {"-d", data, "generate", "P1", "坏.docx"},
                    2,
                    "",
                    lit("quorvane-tool: 项目 'P1'，模板 '坏.docx': 生成文档失败: " +
                        (d.data / "templates" / utf8_path("坏.docx")).string() + " 不是有效的 .docx 文件（无法作为 zip 打开: zip "
                        "压缩包不完整，可能被截断或已损坏）\n")},
               });
}

// An empty folder is a valid data folder for list, which prints the headings alone and succeeds,
// while generate fails with status 1. With both --all options and neither projects nor templates
// present, the missing projects are what gets reported.
TEST(ToolCommandLine, EmptyDataFolderListsNothingAndCreatesNothing) {
    ToolData d;
    const fs::path empty = d.root / "empty";
    fs::create_directory(empty);
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string out;
        std::string err;
    } cases[] = {
        {{"list"}, 0, "项目编号\t名称\t变量数\n\n模板名称\t路径\n", ""},
        {{"list", "--json"},
         0,
         "{\"projects\":[],\"templates\":[],\"output_name_rule\":\"{模板名}_{日期}_{时间}\"}\n",
         ""},
        {{"generate", "--all-projects", "--all-templates"}, 1, "", setup_error("没有任何项目")},
        {{"generate", "P1", "a.docx"}, 1, "", setup_error("项目编号 'P1' 不存在")},
    };
    // check_rows is no help here: it watches d.data, while these commands work on the separate
    // empty folder.
    for (const Case& c : cases) {
        // The trace is made of the first one or two words, for example "generate --all-projects",
        // so a case needs at least one argument; front() on an empty list is undefined.
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::vector<std::string> args = {"--data", empty.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const SplitRunResult run = d.run(args);
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
        // Looked at after each command, so a store, template folder or lock file created on the
        // way would be noticed.
        EXPECT_TRUE(fs::is_empty(empty));
    }
    // A project table without templates.
    fs::remove_all(d.data / "templates");
    // Projects exist this time, so the run gets past them to the missing templates. Standard error
    // is compared as plain text here, so the path needs no escaping.
    const SplitRunResult run = d.run({"-d", d.data.string(), "generate", "--all-projects", "--all-templates"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "quorvane-tool: 模板文件夹中没有模板: " + (d.data / "templates").string() + "\n");
    EXPECT_FALSE(fs::exists(d.data / "templates"));
}

// In "{\"P1\": " there are seven characters, so the input ends where the eighth should be, which
// is the position in the message. "save_path = out" already fails at character 1. In the
// byte-order mark case a valid empty object follows the mark, so the mark alone is the reason for
// refusal. For the template folder any non-empty reason is accepted.
TEST(ToolCommandLine, UnreadableStoreIsReportedAndLeftAsItIs) {
    struct Case {
        const char* label;
        const char* file;
        std::string content;
        std::string reason; // pattern
    } cases[] = {
        {"projects.json not JSON", "projects.json",
         "{\"P1\": ", lit("JSON 格式错误，第 1 行第 8 个字符附近: 文件意外结束，应为一个值")},
        {"projects.json an array", "projects.json", "[1, 2]", lit("顶层不是 JSON 对象")},
        {"projects.json with a byte-order mark", "projects.json", "\xEF\xBB\xBF{}",
         lit("文件以字节顺序标记 (BOM) 开头，不是有效的 JSON")},
        {"config.json not JSON", "config.json", "save_path = out",
         lit("JSON 格式错误，第 1 行第 1 个字符附近: 无法识别的内容（值应为字符串、数字、对象、数组、true、false 或 "
             "null）")},
        {"template folder is a file", "templates", "x", ".+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new data folder for each case, so that the damage of one case cannot be what the next
        // one reports.
        ToolData d;
        // "templates" is a folder at first; it has to go before a file can be written under its
        // name.
        fs::remove_all(d.data / c.file);
        write_text(d.data / c.file, c.content);
        const auto before = snapshot(d.data);
        // list and generate must both refuse, even when the damaged file is config.json, so no
        // command carries on with part of the data.
        for (const std::vector<std::string>& command : {std::vector<std::string>{"list"},
                                                        {"list", "--json"},
                                                        {"generate", "--all-projects", "--all-templates"}}) {
            std::vector<std::string> args = {"-d", d.data.string()};
            args.insert(args.end(), command.begin(), command.end());
            const SplitRunResult run = d.run(args);
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.out, "");
            // Only the front part is escaped, for the sake of the path. c.reason is a pattern
            // already and would lose its meaning inside lit, ".+" above all.
            const std::string pattern =
                lit("quorvane-tool: 无法读取应用数据: " + (d.data / c.file).string() + ": ") + c.reason + "\n";
            EXPECT_TRUE(std::regex_match(run.err, std::regex(pattern))) << run.err;
            EXPECT_EQ(snapshot(d.data), before);
            EXPECT_FALSE(fs::exists(d.out));
        }
    }
}

// With no --data given, a copy of the program lying among the data files must find them in its own
// folder. It is started from d.root, one level up, so the working folder is not what leads it
// there.
TEST(ToolCommandLine, BuildFolderDataBesideTheExecutable) {
    ToolData d;
    fs::copy_file(QUORVANE_TOOL_BINARY, d.data / "quorvane-tool");
    // Taken after the copy, so that the program file is part of both snapshots.
    const auto before = snapshot(d.data);
    const SplitRunResult run = run_program_split(d.data / "quorvane-tool", d.root.path(), {"list"}, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, list_text(d));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(snapshot(d.data), before);
}

TEST(ToolCommandLine, RunsWhileQuorvaneHoldsTheDataFolder) {
    ToolData d;
    // The lock lives until the end of the test, so both commands below run while it is held. The
    // snapshot comes after it, so anything that taking the lock might leave in the folder is not
    // counted as a change made by the tool.
    const fileutil::FolderLock lock = fileutil::FolderLock::try_lock(d.data);
    ASSERT_EQ(lock.outcome(), fileutil::FolderLock::Outcome::Locked);
    const auto before = snapshot(d.data);
    const SplitRunResult list = d.run({"-d", d.data.string(), "list"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_EQ(list.out, list_text(d));
    const SplitRunResult generate = d.run({"-d", d.data.string(), "generate", "P1", "合同.docx"});
    EXPECT_EQ(generate.exit_code, 0) << generate.err;
    EXPECT_EQ(snapshot(d.data), before);
}

TEST(ToolCommandLine, ListedNamesStayOnOneLine) {
    ToolData d;
    // In the raw string \t and \n are JSON escapes, so the file is valid and the parsed name holds
    // a real tab and a real line break.
    write_text(d.data / "projects.json", R"({"X": {"id": "X", "name": "一\t二\n三", "variables": {"k": "v"}}})");
    fs::remove_all(d.data / "templates");
    const SplitRunResult text = d.run({"-d", d.data.string(), "list"});
    // Each of the two characters becomes one space. Left alone, the tab would add a column and the
    // line break would cut the row in two for anything that reads the listing line by line.
    EXPECT_EQ(text.out, "项目编号\t名称\t变量数\nX\t一 二 三\t1\n\n模板名称\t路径\n");
    const SplitRunResult json = d.run({"-d", d.data.string(), "list", "--json"});
    // JSON can carry such characters escaped, so here the name must come back unaltered.
    EXPECT_EQ(ordered_json::parse(json.out)["projects"][0]["name"], "一\t二\n三");
}

TEST(ToolCommandLine, ListJsonParses) {
    ToolData d;
    const SplitRunResult run = d.run({"list", "--json", "-d", d.data.string()});
    ASSERT_EQ(run.exit_code, 0);
    const ordered_json list = ordered_json::parse(run.out);
    // An ASSERT, because the indexing below on a const value is undefined for an index that is out
    // of range.
    ASSERT_EQ(list["projects"].size(), 4u);
    // ordered_json compares objects as sequences, so the keys must also come in the order id,
    // name, variable_count.
    EXPECT_EQ(list["projects"][2], ordered_json({{"id", "P3"}, {"name", "项目/三"}, {"variable_count", 4}}));
    EXPECT_EQ(list["projects"][3]["id"], "旧.docx");
    const std::vector<std::string> names = d.template_names();
    ASSERT_EQ(list["templates"].size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(list["templates"][i]["name"], names[i]);
        // The path is turned back from UTF-8 and looked up on disk, which shows that a script can
        // use it as printed.
        EXPECT_TRUE(fs::is_regular_file(utf8_path(list["templates"][i]["path"].get<std::string>())));
    }
}

} // namespace
