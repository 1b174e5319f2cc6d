#pragma once

#include <string>
#include <vector>

namespace tool {

enum class Command { None, List, Check, Generate, Tidy, Export, Import };

enum class Option { Help, Version, Data, Json, Pdf, Project, Template, AllProjects, AllTemplates, DryRun, Sheet, Name };

// What an operand or an option's argument names, so the bash completion can offer it.
enum class Names {
    Text,              // free text: nothing to offer
    DataFolder,        // the folder of the application data
    Project,           // a project id
    Template,          // a template name
    ProjectOrTemplate, // either (generate's operands)
    SheetFile,         // a .xlsx, .csv, .txt or .tsv file
    Command,           // a command name (after "help")
};

// One option of quorvane-tool.
struct OptionRow {
    Option option;
    const char* name;     // the long name, without "--"
    char short_name;      // '\0' when it has none
    const char* argument; // its argument as the help shows it, nullptr for an option without one
    Names argument_names; // what its argument names
    bool every_command;   // taken with every command
    const char* help;     // its lines in the help of a command that takes it; nullptr: not listed

    // "--{name}".
    std::string long_form() const { return std::string("--") + name; }
};

// One option as a command's help lists it: its own lines there, or nullptr for the option's own.
struct CommandOption {
    Option option;
    const char* help = nullptr;
};

// One command of quorvane-tool; the row of Command::None is the program itself, its help the program's.
struct CommandRow {
    Command command;
    const char* name;
    const char* summary;                // its line under "命令:" in the program's help
    std::vector<Names> operands;        // what its operands name, in order
    bool last_operand_repeats;          // the last kind of operand may be given again and again
    std::vector<CommandOption> options; // the options it takes besides every command's, in the order its help lists
                                        // them
    const char* help_head;              // its help before the options
    const char* help_tail;              // its help after them
};

// The word that asks for a command's help ("quorvane-tool help generate").
extern const char kHelpCommand[];

// Every option, in the order the program's and the commands' help lists the options every command takes.
const std::vector<OptionRow>& option_table();
// The program, then every command in the order the program's help lists them.
const std::vector<CommandRow>& command_table();

const OptionRow& option_row(Option option);
const CommandRow& command_row(Command command);
// The command called `name`, or Command::None.
Command command_named(const std::string& name);
// True when `command` takes `option`.
bool takes(Command command, Option option);

} // namespace tool
