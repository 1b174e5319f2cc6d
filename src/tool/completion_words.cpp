/*
 * Renders the command and option tables as the text that the bash completion reads. Command
 * records come first, one for each table row except the program's own, followed by the one for the
 * help word, the global record and the argument records. All of it is computed from the tables on
 * each call, so a new row there needs no change here unless it brings a new kind of name.
 */
#include "tool/completion_words.h"

#include "tool/command_table.h"

#include <vector>

namespace tool {
namespace {

const char* word_for(Names names) {
    switch (names) {
    case Names::DataFolder:
        return "data-folder";
    case Names::Project:
        return "project";
    case Names::Template:
        return "template";
    case Names::ProjectOrTemplate:
        return "name";
    case Names::SheetFile:
        return "sheet";
    case Names::Command:
        return "command";
    // Leaves the switch for the return below, which also gives a value outside the enumeration a
    // word.
    case Names::Text:
        break;
    }
    return "text";
}

// The words joined by blanks, or "-" for none.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text.empty() ? "-" : text;
}

std::string command_record(const std::string& name, std::vector<std::string> operands, bool last_repeats,
                           const std::vector<std::string>& options) {
    // Only the last kind carries the dots: {"project", "template"} becomes "project template...".
    // The emptiness test matters because back() on an empty vector is undefined.
    if (last_repeats && !operands.empty())
        operands.back() += "...";
    return "command\t" + name + "\t" + joined(operands) + "\t" + joined(options) + "\n";
}

} // namespace

std::string completion_words() {
    std::string text;
    for (const CommandRow& row : command_table()) {
        if (row.command == Command::None)
            continue;
        std::vector<std::string> operands, options;
        for (Names names : row.operands)
            operands.push_back(word_for(names));
        // Long forms only; a short form appears just in the argument records.
        for (const CommandOption& option : row.options)
            options.push_back(option_row(option.option).long_form());
        text += command_record(row.name, operands, row.last_operand_repeats, options);
    }
    text += command_record(kHelpCommand, {word_for(Names::Command)}, false, {});
    std::vector<std::string> every_command;
    for (const OptionRow& row : option_table())
        if (row.every_command)
            every_command.push_back(row.long_form());
    text += "global\t" + joined(every_command) + "\n";
    for (const OptionRow& row : option_table()) {
        // A flag has no argument to complete, so it gets no argument record.
        if (!row.argument)
            continue;
        std::vector<std::string> words;
        if (row.short_name)
            words.push_back(std::string("-") + row.short_name);
        words.push_back(row.long_form());
        text += "argument\t" + joined(words) + "\t" + word_for(row.argument_names) + "\n";
    }
    return text;
}

} // namespace tool
