/*
 * Turns argv into an Invocation in two stages. A getopt_long pass first collects options and
 * operands in the order given, because an option may stand before the command it belongs to. Once
 * the command is known, the options are checked against it and the operands are handed to its
 * fields. The first error found is kept and later ones in the pass are dropped. Parsing works
 * through getopt's global variables, so two calls must not run at the same time.
 */
#include "tool/tool_arguments.h"

#include "template_library/template_folder.h"

#include <cstring>

#include <getopt.h>

namespace tool {

const char kCompletionWordsArgument[] = "--bash-completion-words";

namespace {

// getopt's code for a non-option argument in "return in order" mode.
constexpr int kOperand = 1;
// Options without a short name get codes past every character.
constexpr int kLongOnly = 256;

// The code getopt_long returns for a row: its short character, or 256 plus the enumerator's value.
// A long-only Option::Json, enumerator 3, gets 259, which can collide neither with a character nor
// with kOperand.
int code_of(const OptionRow& row) {
    return row.short_name ? row.short_name : kLongOnly + static_cast<int>(row.option);
}

// The reverse of code_of. It yields nullptr for a code that belongs to no row, which is how
// parse_arguments notices an option getopt did not recognise.
const OptionRow* option_with_code(int code) {
    for (const OptionRow& row : option_table())
        if (code_of(row) == code)
            return &row;
    return nullptr;
}

// getopt's descriptions of the option table.
struct GetoptTables {
    std::vector<option> longs;
    // "-": operands come back in place, so projects and templates keep the order they were given in; ":": a missing
    // option argument is told apart from an unknown option.
    std::string shorts = "-:";

    GetoptTables() {
        for (const OptionRow& row : option_table()) {
            // The null flag pointer makes getopt_long return the row's code instead of storing it.
            // The name is not copied, so the option table must outlive these entries.
            longs.push_back({row.name, row.argument ? required_argument : no_argument, nullptr, code_of(row)});
            if (row.short_name)
                shorts += std::string(1, row.short_name) + (row.argument ? ":" : "");
        }
        // getopt_long is given no count and stops at this all-zero entry.
        longs.push_back({nullptr, 0, nullptr, 0});
    }
};

// Built on the first call and kept for the life of the program, so the pointers handed to
// getopt_long stay valid throughout a parse.
const GetoptTables& getopt_tables() {
    static const GetoptTables tables;
    return tables;
}

// The option as the user typed it: the whole word for a long option, "-x" for a short one.
std::string typed_option(char** argv, int index, int short_code) {
    const char* word = index > 0 ? argv[index - 1] : "";
    // A code outside 1 to 127 is no single ASCII character, for example 256 and above for a
    // long-only option, so the word itself is returned.
    if (std::strncmp(word, "--", 2) == 0 || short_code <= 0 || short_code > 127)
        return word;
    return std::string("-") + static_cast<char>(short_code);
}

// The long options that `word` ("--al") abbreviates, joined with "、".
std::string options_starting(const std::string& word) {
    std::string names;
    std::size_t count = 0;
    // A bare "--" would match every row, hence the size test. "--al" compares the two characters
    // "al" with the start of each name.
    for (const OptionRow& row : option_table())
        if (word.size() > 2 && std::strncmp(row.name, word.c_str() + 2, word.size() - 2) == 0) {
            names += (count++ ? "、--" : "--") + std::string(row.name);
        }
    // One match is not ambiguous, so only two or more are reported.
    return count > 1 ? names : std::string();
}

// "list、check、generate、tidy、export、import".
std::string command_names() {
    std::string names;
    for (const CommandRow& row : command_table())
        if (row.command != Command::None)
            names += (names.empty() ? "" : "、") + std::string(row.name);
    return names;
}

} // namespace

ParsedArguments parse_arguments(int argc, char** argv) {
    ParsedArguments parsed;
    Invocation& inv = parsed.invocation;
    std::vector<std::string> operands;
    std::vector<Option> given; // checked against the command once it is known
    bool help_command = false;
    // Sorts one non-option word by what came before it. The first is the command, or the help
    // word, after which the next one names the command to explain; later words are operands. Thus
    // "help generate" sets help and Command::Generate.
    auto operand = [&](const std::string& word) {
        if (inv.command_name.empty() && !help_command) {
            if (word == kHelpCommand) {
                help_command = true;
                inv.help = true;
                return;
            }
            // Set even for an unknown command, so that the following words are not tried as
            // commands too.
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
        // Sorted right away rather than after the loop, so that these operands keep their order
        // relative to --project and --template.
        if (inv.command == Command::Generate)
            (template_library::is_template_name(word) ? inv.templates : inv.projects).push_back(word);
    };

    // Handled before getopt, and only when it is the sole argument; in other company it goes
    // through the normal parse.
    if (argc == 2 && std::strcmp(argv[1], kCompletionWordsArgument) == 0) {
        inv.completion_words = true;
        return parsed;
    }

    const GetoptTables& tables = getopt_tables();
    // Silences getopt's own messages, since errors are returned in `parsed`.
    opterr = 0;
    optind = 0; // 0 also resets GNU getopt's internal state
    for (int code; (code = getopt_long(argc, argv, tables.shorts.c_str(), tables.longs.data(), nullptr)) != -1;) {
        // The leading "-" in the short option string makes getopt deliver an operand as code 1,
        // with the word in optarg.
        if (code == kOperand) {
            operand(optarg);
            continue;
        }
        if (code == ':') {
            // GNU getopt reports a missing argument here; the BSD getopt of MinGW-w64 also an argument given to a
            // flag ("--json=yes").
            const OptionRow* flag = option_with_code(optopt);
            if (parsed.error.empty())
                parsed.error = flag && !flag->argument ? "选项 " + flag->long_form() + " 不接受参数"
                                                       : "选项 " + typed_option(argv, optind, optopt) + " 需要一个参数";
            continue;
        }
        const OptionRow* row = option_with_code(code);
        if (!row) {
            if (parsed.error.empty()) {
                const std::string word = typed_option(argv, optind, optopt);
                // GNU getopt leaves optopt at 0 for an unknown or ambiguous long option, and sets
                // it to the option's code when a flag was given an argument. A value is cut off
                // first, so "--al=x" is looked up as "--al".
                const std::string candidates = optopt == 0 ? options_starting(word.substr(0, word.find('='))) : "";
                const OptionRow* flag = option_with_code(optopt);
                if (!candidates.empty())
                    parsed.error = "选项 " + word + " 不明确，可以是 " + candidates;
                else if (flag && !flag->argument)
                    parsed.error = "选项 " + flag->long_form() + " 不接受参数";
                else
                    parsed.error = "未知选项 " + word;
            }
            continue;
        }
        switch (row->option) {
        case Option::Help:
            inv.help = true;
            break;
        case Option::Version:
            inv.version = true;
            break;
        case Option::Data:
            // Repeating an option with a single value replaces the earlier one, while --project
            // and --template accumulate.
            inv.data_dir = optarg;
            break;
        case Option::Json:
            inv.json = true;
            break;
        case Option::Pdf:
            inv.pdf = true;
            break;
        case Option::Project:
            inv.projects.push_back(optarg);
            break;
        case Option::Template:
            inv.templates.push_back(optarg);
            break;
        case Option::AllProjects:
            inv.all_projects = true;
            break;
        case Option::AllTemplates:
            inv.all_templates = true;
            break;
        case Option::DryRun:
            inv.dry_run = true;
            break;
        case Option::Sheet:
            inv.sheet_name = optarg;
            break;
        case Option::Name:
            inv.name_rule = optarg;
            break;
        }
        given.push_back(row->option);
    }
    // Everything after "--" is an operand.
    for (int i = optind; i < argc; ++i)
        operand(argv[i]);

    // Help and version need neither a command nor suitable options, so they skip the checks below.
    // An error from the pass is still returned with them.
    if (!parsed.error.empty() || inv.help || inv.version)
        return parsed;
    if (inv.command == Command::None) {
        parsed.error = "缺少命令 (" + command_names() + ")";
        return parsed;
    }
    // Reports the first unsuitable option in the order typed. Its value is already stored in
    // `inv`, so a caller must look at `error` before using the invocation.
    for (Option option : given)
        if (!takes(inv.command, option)) {
            parsed.error = "选项 " + option_row(option).long_form() + " 不适用于命令 " + inv.command_name;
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
    // "All" and explicit names of the same kind exclude each other, and each kind needs one of the
    // two. generate() in the tool's main code relies on this when it fills its lists.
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
            // With one operand this range is empty and export_projects stays empty.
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
    // Already returned above with the missing command error.
    case Command::None:
        break;
    }
    return parsed;
}

} // namespace tool
