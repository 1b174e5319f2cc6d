/*
 * Describes the command line of the tool as two constant tables, one of options and one of
 * commands, with small lookups over them. A command's row lists the options it takes by their
 * Option value, and option_row leads from there to the option's names and default help line. takes
 * joins both tables to tell whether an option is valid for a command. The tables are built on
 * first use and do not change afterwards, so no call order is needed.
 */
#include "tool/command_table.h"

#include <algorithm>

namespace tool {

// Has no row in command_table, so command_named gives None for it; a caller has to compare with
// this word itself.
const char kHelpCommand[] = "help";

// The fields are given by position: value, long name, short letter ('\0' for none), label of the
// option's argument (null when it takes none), kind of name, whether every command takes it, and
// help line. The line is null for --json and --sheet because their text differs by command, and
// each command that takes them supplies its own. A new Option value needs a row here before
// option_row may be asked for it.
const std::vector<OptionRow>& option_table() {
    // The help line of an option every command takes is the one the commands' help shows; the program's own help
    // gives its longer lines in its row below.
    static const std::vector<OptionRow> table = {
        {Option::Data, "data", 'd', "目录", Names::DataFolder, true, "使用该文件夹中的应用数据"},
        {Option::Help, "help", 'h', nullptr, Names::Text, true, "显示本帮助"},
        {Option::Version, "version", 'V', nullptr, Names::Text, true, nullptr},
        {Option::Json, "json", '\0', nullptr, Names::Text, false, nullptr},
        {Option::Pdf, "pdf", '\0', nullptr, Names::Text, false,
         "全部文档生成后，用一次 LibreOffice 运行为每个成功的文档导出 PDF\n"
         "(同一文件夹、同名，从不覆盖)；PDF 的路径在所有文档路径之后各占一行"},
        {Option::Project, "project", 'p', "编号", Names::Project, false, "生成该项目 (可多次给出)"},
        {Option::Template, "template", 't', "名称", Names::Template, false, "使用该模板 (可多次给出)"},
        {Option::AllProjects, "all-projects", '\0', nullptr, Names::Text, false, "所有项目，按项目表顺序"},
        {Option::AllTemplates, "all-templates", '\0', nullptr, Names::Text, false, "所有模板，按模板文件夹的列出顺序"},
        {Option::DryRun, "dry-run", '\0', nullptr, Names::Text, false,
         "只显示预览，不写入任何文件 (可在窗口程序打开时运行)"},
        {Option::Sheet, "sheet", '\0', "名称", Names::Text, false, nullptr},
        // The file name rule of one generate run: the manual page describes it, generate's help does not list it.
        {Option::Name, "name", '\0', "规则", Names::Text, false, nullptr},
    };
    // The table is constant and lives until the program ends, so references to its rows stay
    // valid.
    return table;
}

// One row for each command, plus the None row, which describes the program itself and has an empty
// name. A row gives the name, a one-line summary, the kinds of arguments, a flag that is true for
// generate and export, whose usage ends in a repeated argument, then the options and the help
// texts before and after them. An option entry without text, such as --pdf under generate, leaves
// the line to option_table. The raw strings keep line breaks and spaces as typed, and a closing
// parenthesis followed by a double quote ends one early. The exit codes and JSON keys named here
// are only text: change them together with the behaviour they describe.
const std::vector<CommandRow>& command_table() {
    static const std::vector<CommandRow> table = {
        {Command::None,
         "",
         "",
         {},
         false,
         {{Option::Data, "使用该文件夹中的应用数据 (默认与 quorvane 相同: 构建目录中为程序所在的\n"
                         "文件夹，安装后为 ~/.local/share/quorvane)"},
          {Option::Help, R"(显示帮助；"quorvane-tool 命令 --help" 或 "quorvane-tool help 命令")"
                         "\n显示该命令的帮助"},
          {Option::Version, "显示版本"}},
         R"(用法: quorvane-tool [选项] 命令 [参数...]

Quorvane 的命令行伴侣: 在脚本、定时任务或其他程序中列出项目和模板、检查模板、整理模板、
批量生成文档、导入和导出项目表。它读取与 quorvane 相同的应用数据 (config.json、projects.json 和模板文件夹)；
只有不加 --dry-run 的 import 会写入 projects.json，tidy 只在模板旁新建一个模板，其余命令从不写入、改名或
创建这些文件，因此可以在窗口程序打开时运行。

)",
         R"(
结果写到标准输出，错误写到标准错误。

退出状态:
  0  全部成功
  1  用法或设置错误 (未知选项、项目或模板不存在、应用数据无法读取、导出的文件已存在、
     import 时 Quorvane 正在使用该数据文件夹)
  2  有文档生成失败 (或导出 PDF 失败)，check、tidy 无法读取模板 (tidy 也包括无法保存新模板)，
     export 无法写入表格，或 import 的表格无法导入 (此时项目表不变)
  3  check 发现未出现的变量、不会被替换的位置中的变量名或疑似未填写的占位符
)"},
        {Command::List,
         "list",
         "列出项目 (编号、名称、变量数) 和模板 (名称、路径)",
         {},
         false,
         {{Option::Json, R"(输出一个 JSON 对象:
{"projects": [{"id", "name", "variable_count"}...],
 "templates": [{"name", "path"}...]})"}},
         R"(用法: quorvane-tool list [--json]

列出项目和模板。不加 --json 时输出两个以制表符分隔的表，各有一行表头，中间空一行:
  项目编号  名称  变量数      (按项目表顺序；名称中的换行和制表符显示为空格)
  模板名称  路径              (按模板文件夹的列出顺序)

)",
         ""},
        {Command::Check,
         "check",
         "检查模板: 某个项目的每个变量会被替换几次，哪些会留在文档中",
         {Names::Project, Names::Template},
         false,
         {{Option::Json, R"(输出一个 JSON 对象:
{"project", "template",
 "variables": [{"name", "value", "body", "tables", "headers", "footers", "total"}...],
 "not_visited": [{"name", "place", "part", "context", "extended_fill"}...],
 "leftovers": [{"text", "place", "context"}...],
 "justified_breaks": [{"name", "place", "context"}...]}
justified_breaks 列出含换行的值落在两端对齐段落中的地方 (Word 会拉宽换行前的一行)；
leftovers 与 justified_breaks 的 place 为 body、table、header、footer 之一；not_visited 的 place 为
textbox、footnote、endnote、comment、first_header、first_footer、even_header、
even_footer、other 之一；extended_fill 为 true 表示打开该设置后此处会被填写)"}},
         R"(用法: quorvane-tool check [--json] 项目编号 模板名称

用项目的变量在内存中模拟生成，不写任何文件，然后报告:
  - 每个变量 (按变量表顺序) 在正文、表格、页眉、页脚中会被替换的次数及合计，
    合计为 0 的标为 "未出现"；
  - 变量名出现在生成不会处理的位置 (文本框、脚注、尾注、批注、首页或偶数页的页眉页脚等)；
    config.json 中 "extended_fill" 为 true 时，首页和偶数页的页眉页脚、文本框、脚注、尾注和
    嵌套表格也会填写并计入次数，否则列出其中打开该设置后会被填写的几处；
  - 替换后仍像未填写占位符的短文本 ({{ }}、{ }、${ }、[[ ]]、【 】、〖 〗、« »、<< >> 及其全角形式)。
    电子邮件地址不算，但表格中的 JSON 示例等也会被报告。

)",
         R"(
退出状态: 0 没有发现问题；1 用法或设置错误 (项目或模板不存在等)；2 模板无法读取；
3 有未出现的变量、不会被替换的位置中的变量名或疑似未填写的占位符。
)"},
        {Command::Generate,
         "generate",
         "为给定的项目和模板生成文档",
         {Names::ProjectOrTemplate},
         true,
         {{Option::Project},
          {Option::Template},
          {Option::AllProjects},
          {Option::AllTemplates},
          {Option::Pdf},
          {Option::Json, R"(每个文档输出一行 JSON:
{"project", "template", "ok", "path"} 或 {..., "ok": false, "error"}；
加 --pdf 时在 PDF 导出后输出，并多出 "pdf" (路径) 或 "pdf_error")"},
          {Option::Name}},
         R"(用法: quorvane-tool generate [选项] 项目编号... 模板名称.docx...
      quorvane-tool generate --all-projects --all-templates

为每个项目和每个模板各生成一个文档: 先第一个项目的所有模板，再第二个项目，依此类推，
项目和模板都按给出的顺序。使用与窗口程序相同的引擎和文件命名
(保存文件夹/项目名称/模板名_时间.docx)，从不覆盖已有文件。

参数: 以 .docx 结尾的参数是模板名称，其余参数是项目编号。
项目编号本身以 .docx 结尾时用 -p 指定；-p、-t 与其他参数按给出的顺序排列。
"--" 之后的参数即使以 "-" 开头也是项目编号或模板名称。

)",
         R"(
每个生成的文档在标准输出占一行 (其路径)。失败的文档写到标准错误，不会中断其余文档。
标准错误是终端时显示进度 (如 12/40)。

退出状态: 0 全部成功；1 用法或设置错误 (此时不生成任何文档，例如加 --pdf 却找不到
LibreOffice)；2 有文档生成或 PDF 导出失败。
)"},
        {Command::Tidy,
         "tidy",
         "整理模板: 合并被 Word 拆分到多个文本段中的变量名，另存为新模板",
         {Names::Template},
         false,
         {{Option::Json, R"(输出一个 JSON 对象:
{"template", "message", "new_template" (未写入时为 null),
 "joined": [{"name", "place", "part", "context"}...],
 "not_joined": [{"name", "place", "part", "reason", "context"}...]}
reason 为 visible_difference、field、hyperlink、other 之一)"}},
         R"(用法: quorvane-tool tidy [--json] 模板名称

Word 在拼写检查、中途修改或切换语言时，会把一个变量名拆到几个文本段 (run) 中，
生成时这样的变量名无法按原格式替换。tidy 在模板的每一处 (正文、表格、各种页眉页脚、
文本框、脚注、尾注、批注) 查找所有项目的变量名和疑似占位符的括号文字 ({{ }}、【 】、${ } 等)，
各段格式相同时 (不计 rsid、语言、noProof 和字体提示等看不见的差别)、中间只有拼写检查标记、
书签或空文本段时，把它们合并到第一段中，保留第一段的格式。
格式看得出不同 (如一半加粗、颜色或字号不同) 或中间有域、超链接的保持原样并列出。

结果另存为模板文件夹中的新模板 "模板名_整理.docx" (已存在时依次为 _整理_1 等)；
原模板从不改写，未改动的部分按字节原样复制。没有可合并的变量名时不写任何文件。
输出第一行为结果，其后每个未合并的变量名一行: "未合并: 名称（位置）: 原因"。

)",
         R"(
退出状态: 0 成功 (包括无需整理)；1 用法或设置错误 (模板不存在等)；2 模板无法读取或新模板无法保存。
)"},
        {Command::Export,
         "export",
         "把项目导出为表格 (.xlsx、.csv、.txt、.tsv)",
         {Names::SheetFile, Names::Project},
         true,
         {{Option::Sheet, R"(.xlsx 中工作表的名称 (默认 "项目"))"},
          {Option::Json, R"(输出一行 JSON: {"path", "projects"})"}},
         R"(用法: quorvane-tool export [选项] 文件 [项目编号...]

把给出的项目 (不给时为全部项目，按项目表顺序) 写成表格文件，格式由文件扩展名决定:
.xlsx (Excel 工作簿，变量列设为文本格式)、.csv (UTF-8 带 BOM，逗号分隔)、.txt 或 .tsv (制表符分隔)。
第 1 行为表头: 项目编号、项目名称、项目描述、项目经理、创建时间，然后是变量名 (按各项目中首次出现的顺序)；
之后每个项目一行。导出的表格原样导入时没有任何变化。已存在的文件不会被覆盖。

)",
         R"(
退出状态: 0 已导出；1 用法或设置错误 (项目不存在、文件已存在等，不写任何文件)；2 无法写入表格。
)"},
        {Command::Import,
         "import",
         "从表格导入项目: 显示将要做的修改，并 (不加 --dry-run 时) 写入项目表",
         {Names::SheetFile},
         false,
         {{Option::DryRun}, {Option::Sheet, "读取 .xlsx 中该名称的工作表"}, {Option::Json, R"(输出一个 JSON 对象:
{"file", "dry_run", "written", "new", "updated", "changed_values", "skipped_rows",
 "projects": [{"row", "id", "new", "values": [{"kind", "name", "old", "new"}...]}...],
 "notes": [{"row", "column", "skipped_row", "text"}...]}
kind 为 field 或 variable；old 在项目原本没有该值时省略；column 在整行被跳过时省略)"}},
         R"(用法: quorvane-tool import [选项] 文件

从表格 (.xlsx 的第一个工作表或 --sheet 指定的工作表、.csv、.txt、.tsv) 导入项目。第 1 行为表头:
开头若干列为项目字段 (项目编号、项目名称、项目描述、项目经理、创建时间，每个至多一次)，
之后每列为一个变量，列名即变量名。每行属于其 "项目编号" 所指的项目:
  - 已有项目: 非空的名称、描述、经理和变量单元格写入该项目 (已有变量保持位置，新变量追加在后)，
    空单元格不改变任何内容；
  - 新项目编号: 在项目表末尾新增项目，须有项目名称，创建时间为导入时刻；
  - "创建时间" 列从不导入；一行的值只写入该行的项目，不会同步到其他项目。
跳过的行和单元格 (项目编号为空或重复、新项目缺少名称、表头为空或重复、16 位以上的数字、
没有计算结果的公式、错误值) 各占一行并说明原因。

先输出预览: 第一行为 "将新增 a 个项目，更新 b 个项目（c 个变量值有变化），d 行被跳过"
(没有变化时为 "没有需要导入的变化")，然后每个修改和每个跳过原因一行。
不加 --dry-run 时随后一次写入 projects.json (写入失败时项目表不变)；此时与 quorvane 一样锁定
数据文件夹，Quorvane 正在使用该文件夹时拒绝导入 (退出状态 1)。

)",
         R"(
退出状态: 0 已导入 (或预览完成)；1 用法或设置错误 (应用数据无法读取、Quorvane 正在运行等)；
2 表格无法读取或不能导入 (没有表头行、没有 "项目编号" 列、没有数据行)，或写入项目表失败。
)"},
    };
    return table;
}

// Searches from the top, which is enough for a table this short. The result of find_if is
// dereferenced without a check, so every Option passed in must have a row.
const OptionRow& option_row(Option option) {
    const auto& table = option_table();
    return *std::find_if(table.begin(), table.end(), [&](const OptionRow& row) { return row.option == option; });
}

// Has the same precondition as option_row: the command must have a row. None has one too, so
// command_row(Command::None) gives the program's own help.
const CommandRow& command_row(Command command) {
    const auto& table = command_table();
    return *std::find_if(table.begin(), table.end(), [&](const CommandRow& row) { return row.command == command; });
}

// Compares the whole name with case: "list" gives Command::List, while "List", "lis" and an empty
// name give None. None therefore means that no command has this name, and callers must treat it so
// before they use the result as a command.
Command command_named(const std::string& name) {
    for (const CommandRow& row : command_table())
        if (row.command != Command::None && name == row.name)
            return row.command;
    return Command::None;
}

// For example, list takes --json through its own row and --data through every_command, but not
// --pdf, which only generate lists.
bool takes(Command command, Option option) {
    // Asked first because the commands' rows do not repeat these options; the None row lists them
    // just to give longer help lines. Without this test --help would be refused after a command.
    if (option_row(option).every_command)
        return true;
    const auto& options = command_row(command).options;
    // Looks only at the option's value, so an entry without help text counts as well: generate
    // takes --name although its entry has none.
    return std::any_of(options.begin(), options.end(), [&](const CommandOption& o) { return o.option == option; });
}

} // namespace tool
