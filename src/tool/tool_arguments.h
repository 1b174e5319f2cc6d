#pragma once

#include "tool/command_table.h"

#include <optional>
#include <string>
#include <vector>

namespace tool {

// What the command line asks for, after getopt-style parsing.
struct Invocation {
    Command command = Command::None;
    std::string command_name; // as typed, for messages
    bool help = false;
    bool version = false;
    // The word lists of the bash completion, asked for by the completion script alone on the command line.
    bool completion_words = false;
    std::optional<std::string> data_dir;
    bool json = false;
    bool pdf = false;
    bool all_projects = false;
    bool all_templates = false;
    // generate: the file name rule for this run (--name); nothing: the one in the settings.
    std::optional<std::string> name_rule;
    // generate: in the order given; an operand with a template's name (template_library::is_template_name) is a
    // template name, any other a project id, and --project / --template name either explicitly.
    std::vector<std::string> projects;
    std::vector<std::string> templates;
    // check: the project id and the template name.
    std::string check_project;
    std::string check_template;
    // export and import: the sheet file; export's further operands are project ids (every project when none).
    std::string sheet_file;
    std::vector<std::string> export_projects;
    // --sheet: the sheet read by import, or the name of the sheet export writes.
    std::optional<std::string> sheet_name;
    bool dry_run = false;
    // tidy: the template name.
    std::string tidy_template;
};

// The invocation, or a one-line usage error (without the program name) in `error`.
struct ParsedArguments {
    Invocation invocation;
    std::string error;
};

// The word that asks for the bash completion's word lists.
extern const char kCompletionWordsArgument[];

ParsedArguments parse_arguments(int argc, char** argv);

} // namespace tool
