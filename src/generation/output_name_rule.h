#pragma once

#include "generation/variable_map.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace generation {

// The rule that gives today's names: "{template base}_{YYYYMMDD}_{HHMMSS}".
extern const char* const kDefaultOutputNameRule;

// The fields a rule may hold, in the order the window offers them; "{变量:名称}" stands for every variable field.
const std::vector<std::string>& output_name_fields();

// What a rule's fields are made of for one document.
struct OutputNameFields {
    std::string template_name; // with its ".docx"
    std::string project_id;
    std::string project_name;
    std::string manager;
    std::time_t now = 0;
    int sequence = 1; // the document's number within its run, from 1
    const VariableMap* variables = nullptr;
};

// A name made from a rule: the file name, and the variables the project lacks (their place is empty).
struct OutputName {
    std::string file_name;
    std::vector<std::string> missing_variables;
};

// The first field of `rule` that no document can fill ("{作者}"), or nothing. A "{" without its "}" is plain text.
std::optional<std::string> unknown_output_name_field(const std::string& rule);

// Fills the fields of `rule`, makes the result a plain file name and appends ".docx": "\ / : * ? " < > |" and
// control characters become "_", blanks and dots go from both ends, the whole name is cut to at most 200 bytes at a
// character boundary. A result with nothing left is the default rule's name. Unknown fields stay as written.
OutputName make_output_name(const std::string& rule, const OutputNameFields& fields);

} // namespace generation
