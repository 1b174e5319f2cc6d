#include "tool/help_texts.h"

namespace tool {
namespace {

const char kProgramHelp[] = R"(用法: quorvane-tool [选项] 命令 [参数...]

Quorvane 的命令行伴侣: 在脚本、定时任务或其他程序中列出项目和模板、检查模板、批量生成文档。
它读取与 quorvane 相同的应用数据 (config.json、projects.json 和模板文件夹)，
从不写入、改名或创建这些文件，因此可以在窗口程序打开时运行。

命令:
  list        列出项目 (编号、名称、变量数) 和模板 (名称、路径)
  check       检查模板: 某个项目的每个变量会被替换几次，哪些会留在文档中
  generate    为给定的项目和模板生成文档

选项:
  -d, --data 目录   使用该文件夹中的应用数据 (默认与 quorvane 相同: 构建目录中为程序所在的
                    文件夹，安装后为 ~/.local/share/quorvane)
  -h, --help        显示帮助；"quorvane-tool 命令 --help" 或 "quorvane-tool help 命令"
                    显示该命令的帮助
  -V, --version     显示版本

结果写到标准输出，错误写到标准错误。

退出状态:
  0  全部成功
  1  用法或设置错误 (未知选项、项目或模板不存在、应用数据无法读取)
  2  有文档生成失败 (或导出 PDF 失败)，或 check 无法读取模板
  3  check 发现未出现的变量、不会被替换的位置中的变量名或疑似未填写的占位符
)";

const char kCheckHelp[] = R"(用法: quorvane-tool check [--json] 项目编号 模板名称

用项目的变量在内存中模拟生成，不写任何文件，然后报告:
  - 每个变量 (按变量表顺序) 在正文、表格、页眉、页脚中会被替换的次数及合计，
    合计为 0 的标为 "未出现"；
  - 变量名出现在生成不会处理的位置 (文本框、脚注、尾注、批注、首页或偶数页的页眉页脚等)；
    config.json 中 "extended_fill" 为 true 时，首页和偶数页的页眉页脚、文本框、脚注、尾注和
    嵌套表格也会填写并计入次数，否则列出其中打开该设置后会被填写的几处；
  - 替换后仍像未填写占位符的短文本 ({{ }}、{ }、${ }、[[ ]]、【 】、〖 〗、« »、<< >> 及其全角形式)。
    电子邮件地址不算，但表格中的 JSON 示例等也会被报告。

选项:
      --json        输出一个 JSON 对象:
                    {"project", "template",
                     "variables": [{"name", "value", "body", "tables", "headers", "footers", "total"}...],
                     "not_visited": [{"name", "place", "part", "context", "extended_fill"}...],
                     "leftovers": [{"text", "place", "context"}...],
                     "justified_breaks": [{"name", "place", "context"}...]}
                    justified_breaks 列出含换行的值落在两端对齐段落中的地方 (Word 会拉宽换行前的一行)；
                    leftovers 与 justified_breaks 的 place 为 body、table、header、footer 之一；not_visited 的 place 为
                    textbox、footnote、endnote、comment、first_header、first_footer、even_header、
                    even_footer、other 之一；extended_fill 为 true 表示打开该设置后此处会被填写
  -d, --data 目录   使用该文件夹中的应用数据
  -h, --help        显示本帮助

退出状态: 0 没有发现问题；1 用法或设置错误 (项目或模板不存在等)；2 模板无法读取；
3 有未出现的变量、不会被替换的位置中的变量名或疑似未填写的占位符。
)";

const char kListHelp[] = R"(用法: quorvane-tool list [--json]

列出项目和模板。不加 --json 时输出两个以制表符分隔的表，各有一行表头，中间空一行:
  项目编号  名称  变量数      (按项目表顺序；名称中的换行和制表符显示为空格)
  模板名称  路径              (按模板文件夹的列出顺序)

选项:
      --json        输出一个 JSON 对象:
                    {"projects": [{"id", "name", "variable_count"}...],
                     "templates": [{"name", "path"}...]}
  -d, --data 目录   使用该文件夹中的应用数据
  -h, --help        显示本帮助
)";

const char kGenerateHelp[] = R"(用法: quorvane-tool generate [选项] 项目编号... 模板名称.docx...
      quorvane-tool generate --all-projects --all-templates

为每个项目和每个模板各生成一个文档: 先第一个项目的所有模板，再第二个项目，依此类推，
项目和模板都按给出的顺序。使用与窗口程序相同的引擎和文件命名
(保存文件夹/项目名称/模板名_时间.docx)，从不覆盖已有文件。

参数: 以 .docx 结尾的参数是模板名称，其余参数是项目编号。
项目编号本身以 .docx 结尾时用 -p 指定；-p、-t 与其他参数按给出的顺序排列。
"--" 之后的参数即使以 "-" 开头也是项目编号或模板名称。

选项:
  -p, --project 编号    生成该项目 (可多次给出)
  -t, --template 名称   使用该模板 (可多次给出)
      --all-projects    所有项目，按项目表顺序
      --all-templates   所有模板，按模板文件夹的列出顺序
      --pdf             全部文档生成后，用一次 LibreOffice 运行为每个成功的文档导出 PDF
                        (同一文件夹、同名，从不覆盖)；PDF 的路径在所有文档路径之后各占一行
      --json            每个文档输出一行 JSON:
                        {"project", "template", "ok", "path"} 或 {..., "ok": false, "error"}；
                        加 --pdf 时在 PDF 导出后输出，并多出 "pdf" (路径) 或 "pdf_error"
  -d, --data 目录       使用该文件夹中的应用数据
  -h, --help            显示本帮助

每个生成的文档在标准输出占一行 (其路径)。失败的文档写到标准错误，不会中断其余文档。
标准错误是终端时显示进度 (如 12/40)。

退出状态: 0 全部成功；1 用法或设置错误 (此时不生成任何文档，例如加 --pdf 却找不到
LibreOffice)；2 有文档生成或 PDF 导出失败。
)";

} // namespace

std::string help_text(Command command) {
    switch (command) {
    case Command::List:
        return kListHelp;
    case Command::Check:
        return kCheckHelp;
    case Command::Generate:
        return kGenerateHelp;
    case Command::None:
        break;
    }
    return kProgramHelp;
}

std::string version_text() {
    return "quorvane-tool " QUORVANE_VERSION "\n";
}

} // namespace tool
