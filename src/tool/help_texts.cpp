#include "tool/help_texts.h"

#include "common/unicode_text.h"
#include "tool/command_table.h"

#include <algorithm>
#include <vector>

namespace tool {
namespace {

// Where a command's name ends and its line begins under "命令:".
constexpr std::size_t kCommandColumn = 14;
// Option help lines start on a multiple of this, at least two blanks after the longest option of the help.
constexpr std::size_t kColumnStep = 4;

// "  -d, --data 目录" or "      --json": the option as its help line names it.
std::string option_label(const OptionRow& row) {
    std::string label = row.short_name ? std::string("  -") + row.short_name + ", " : std::string("      ");
    label += row.long_form();
    if (row.argument)
        label += std::string(" ") + row.argument;
    return label;
}

std::string padded(const std::string& text, std::size_t column) {
    const std::size_t width = text::terminal_width(text);
    return text + std::string(column > width ? column - width : 1, ' ');
}

// Lines of `help` after the first start at `column`.
std::string indented(const std::string& help, std::size_t column) {
    std::string out;
    for (char c : help) {
        out += c;
        if (c == '\n')
            out.append(column, ' ');
    }
    return out;
}

struct Listed {
    const OptionRow* row;
    const char* help;
};

// The options a help lists, in order: the row's own, then those every command takes that it does not name.
std::vector<Listed> listed_options(const CommandRow& command) {
    std::vector<Listed> listed;
    for (const CommandOption& option : command.options) {
        const OptionRow& row = option_row(option.option);
        if (const char* help = option.help ? option.help : row.help)
            listed.push_back({&row, help});
    }
    for (const OptionRow& row : option_table()) {
        const bool named = std::any_of(command.options.begin(), command.options.end(),
                                       [&](const CommandOption& option) { return option.option == row.option; });
        if (row.every_command && !named && row.help)
            listed.push_back({&row, row.help});
    }
    return listed;
}

std::string options_text(const CommandRow& command) {
    const std::vector<Listed> listed = listed_options(command);
    std::size_t widest = 0;
    for (const Listed& option : listed)
        widest = std::max(widest, text::terminal_width(option_label(*option.row)));
    const std::size_t column = (widest + 2 + kColumnStep - 1) / kColumnStep * kColumnStep;
    std::string text = "选项:\n";
    for (const Listed& option : listed)
        text += padded(option_label(*option.row), column) + indented(option.help, column) + "\n";
    return text;
}

} // namespace

std::string help_text(Command command) {
    const CommandRow& row = command_row(command);
    std::string text = row.help_head;
    if (command == Command::None) {
        text += "命令:\n";
        for (const CommandRow& listed : command_table())
            if (listed.command != Command::None)
                text += padded(std::string("  ") + listed.name, kCommandColumn) + listed.summary + "\n";
        text += "\n";
    }
    return text + options_text(row) + row.help_tail;
}

std::string version_text() {
    return "quorvane-tool " QUORVANE_VERSION "\n";
}

} // namespace tool
