#include "tool/tool_arguments.h"

#include <cstring>

#include <getopt.h>

namespace tool {
namespace {

enum Code : int {
    kOperand = 1, // getopt's code for a non-option argument in "return in order" mode
    kHelp = 'h',
    kVersion = 'V',
    kData = 'd',
    kProject = 'p',
    kTemplate = 't',
    kJson = 256,
    kPdf,
    kAllProjects,
    kAllTemplates,
    kDryRun,
    kSheet,
    kName,
};

const option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"data", required_argument, nullptr, kData},
    {"json", no_argument, nullptr, kJson},
    {"pdf", no_argument, nullptr, kPdf},
    {"project", required_argument, nullptr, kProject},
    {"template", required_argument, nullptr, kTemplate},
    {"all-projects", no_argument, nullptr, kAllProjects},
    {"all-templates", no_argument, nullptr, kAllTemplates},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"sheet", required_argument, nullptr, kSheet},
    {"name", required_argument, nullptr, kName},
    {nullptr, 0, nullptr, 0},
};
// "-": operands come back in place, so projects and templates keep the order they were given in; ":": a missing
// option argument is told apart from an unknown option.
const char kShortOptions[] = "-:hVd:p:t:";

bool ends_with_docx(const std::string& s) {
    return s.size() >= 5 && s.compare(s.size() - 5, 5, ".docx") == 0;
}

// The option as the user typed it: the whole word for a long option, "-x" for a short one.
std::string typed_option(char** argv, int index, int short_code) {
    const char* word = index > 0 ? argv[index - 1] : "";
    if (std::strncmp(word, "--", 2) == 0 || short_code <= 0 || short_code > 127)
        return word;
    return std::string("-") + static_cast<char>(short_code);
}

// The long options that `word` ("--al") abbreviates, joined with "、".
std::string options_starting(const std::string& word) {
    std::string names;
    std::size_t count = 0;
    for (const option* o = kOptions; o->name; ++o)
        if (word.size() > 2 && std::strncmp(o->name, word.c_str() + 2, word.size() - 2) == 0) {
            names += (count++ ? "、--" : "--") + std::string(o->name);
        }
    return count > 1 ? names : std::string();
}

std::string long_name(int code) {
    for (const option* o = kOptions; o->name; ++o)
        if (o->val == code)
            return std::string("--") + o->name;
    return {};
}

Command command_named(const std::string& name) {
    if (name == "list")
        return Command::List;
    if (name == "check")
        return Command::Check;
    if (name == "generate")
        return Command::Generate;
    if (name == "export")
        return Command::Export;
    if (name == "import")
        return Command::Import;
    if (name == "tidy")
        return Command::Tidy;
    return Command::None;
}

bool applies(int code, Command command) {
    switch (code) {
    case kJson:
        return command != Command::None;
    case kPdf:
    case kProject:
    case kTemplate:
    case kAllProjects:
    case kAllTemplates:
    case kName:
        return command == Command::Generate;
    case kDryRun:
        return command == Command::Import;
    case kSheet:
        return command == Command::Import || command == Command::Export;
    default:
        return true;
    }
}

} // namespace

ParsedArguments parse_arguments(int argc, char** argv) {
    ParsedArguments parsed;
    Invocation& inv = parsed.invocation;
    std::vector<std::string> operands;
    std::vector<int> given; // option codes, checked against the command once it is known
    bool help_command = false;
    auto operand = [&](const std::string& word) {
        if (inv.command_name.empty() && !help_command) {
            if (word == "help") {
                help_command = true;
                inv.help = true;
                return;
            }
            inv.command_name = word;
            inv.command = command_named(word);
            if (inv.command == Command::None && parsed.error.empty())
                parsed.error = "未知命令 '" + word + "'";
            return;
        }
        if (help_command && inv.command_name.empty()) {
            inv.command_name = word;
            inv.command = command_named(word);
            if (inv.command == Command::None && parsed.error.empty())
                parsed.error = "未知命令 '" + word + "'";
            return;
        }
        operands.push_back(word);
        if (inv.command == Command::Generate)
            (ends_with_docx(word) ? inv.templates : inv.projects).push_back(word);
    };

    opterr = 0;
    optind = 0; // 0 also resets GNU getopt's internal state
    for (int code; (code = getopt_long(argc, argv, kShortOptions, kOptions, nullptr)) != -1;) {
        switch (code) {
        case kOperand:
            operand(optarg);
            continue;
        case ':':
            if (parsed.error.empty())
                parsed.error = "选项 " + typed_option(argv, optind, optopt) + " 需要一个参数";
            continue;
        case '?':
            if (parsed.error.empty()) {
                const std::string word = typed_option(argv, optind, optopt);
                const std::string candidates = optopt == 0 ? options_starting(word.substr(0, word.find('='))) : "";
                if (!candidates.empty())
                    parsed.error = "选项 " + word + " 不明确，可以是 " + candidates;
                else if (optopt >= kJson || (optopt > 0 && std::strchr("hV", optopt)))
                    parsed.error = "选项 " + long_name(optopt) + " 不接受参数";
                else
                    parsed.error = "未知选项 " + word;
            }
            continue;
        case kHelp:
            inv.help = true;
            break;
        case kVersion:
            inv.version = true;
            break;
        case kData:
            inv.data_dir = optarg;
            break;
        case kJson:
            inv.json = true;
            break;
        case kPdf:
            inv.pdf = true;
            break;
        case kProject:
            inv.projects.push_back(optarg);
            break;
        case kTemplate:
            inv.templates.push_back(optarg);
            break;
        case kAllProjects:
            inv.all_projects = true;
            break;
        case kAllTemplates:
            inv.all_templates = true;
            break;
        case kDryRun:
            inv.dry_run = true;
            break;
        case kSheet:
            inv.sheet_name = optarg;
            break;
        case kName:
            inv.name_rule = optarg;
            break;
        }
        given.push_back(code);
    }
    // Everything after "--" is an operand.
    for (int i = optind; i < argc; ++i)
        operand(argv[i]);

    if (!parsed.error.empty() || inv.help || inv.version)
        return parsed;
    if (inv.command == Command::None) {
        parsed.error = "缺少命令 (list、check、generate、tidy、export、import)";
        return parsed;
    }
    for (int code : given)
        if (!applies(code, inv.command)) {
            parsed.error = "选项 " + long_name(code) + " 不适用于命令 " + inv.command_name;
            return parsed;
        }
    switch (inv.command) {
    case Command::List:
        if (!operands.empty())
            parsed.error = "命令 list 不接受参数 '" + operands.front() + "'";
        break;
    case Command::Check:
        if (operands.size() == 2) {
            inv.check_project = operands[0];
            inv.check_template = operands[1];
        } else if (operands.size() < 2) {
            parsed.error = operands.empty() ? "命令 check 需要项目编号和模板名称" : "命令 check 缺少模板名称";
        } else {
            parsed.error = "命令 check 只接受项目编号和模板名称，多出参数 '" + operands[2] + "'";
        }
        break;
    case Command::Generate:
        if (inv.all_projects && !inv.projects.empty())
            parsed.error = "--all-projects 与项目编号 '" + inv.projects.front() + "' 不能同时使用";
        else if (inv.all_templates && !inv.templates.empty())
            parsed.error = "--all-templates 与模板 '" + inv.templates.front() + "' 不能同时使用";
        else if (!inv.all_projects && inv.projects.empty())
            parsed.error = "没有指定项目 (项目编号或 --all-projects)";
        else if (!inv.all_templates && inv.templates.empty())
            parsed.error = "没有指定模板 (以 .docx 结尾的模板名称或 --all-templates)";
        break;
    case Command::Tidy:
        if (operands.size() == 1)
            inv.tidy_template = operands[0];
        else if (operands.empty())
            parsed.error = "命令 tidy 需要模板名称";
        else
            parsed.error = "命令 tidy 只接受一个模板名称，多出参数 '" + operands[1] + "'";
        break;
    case Command::Export:
        if (operands.empty()) {
            parsed.error = "命令 export 需要表格文件 (.xlsx、.csv、.txt 或 .tsv)";
        } else {
            inv.sheet_file = operands.front();
            inv.export_projects.assign(operands.begin() + 1, operands.end());
        }
        break;
    case Command::Import:
        if (operands.empty())
            parsed.error = "命令 import 需要表格文件 (.xlsx、.csv、.txt 或 .tsv)";
        else if (operands.size() > 1)
            parsed.error = "命令 import 只接受一个表格文件，多出参数 '" + operands[1] + "'";
        else
            inv.sheet_file = operands.front();
        break;
    case Command::None:
        break;
    }
    return parsed;
}

} // namespace tool
