#pragma once

#include "docx/document.h"
#include "generation/story_traversal.h"
#include "generation/template_names.h"
#include "generation/unfilled_places.h"
#include "generation/variable_map.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace generation {

// How often generation would replace one variable, by where.
struct VariableUse {
    std::string name;
    std::string value;
    std::size_t body = 0;
    std::size_t tables = 0;
    std::size_t headers = 0;
    std::size_t footers = 0;
    std::size_t total = 0;
};

// A value holding a line break, put into a paragraph where Word stretches the line before each break.
struct JustifiedBreak {
    std::string name;
    Area place;
    std::string context; // up to 20 code points each side of the first line break, after the replacement
};
inline constexpr const char* kJustifiedBreakWarning = "两端对齐的段落中含换行的值，Word 会拉宽换行前的一行";

// What generation would do with a template and a variable map, found without writing any file.
struct InspectionReport {
    // One entry per variable, in map order.
    std::vector<VariableUse> variables;
    std::vector<UnvisitedName> not_visited;
    std::vector<Leftover> leftovers;
    // Replacements with a multi-line value in a justified paragraph, per paragraph and variable.
    std::vector<JustifiedBreak> justified_breaks;
    // Variable names, in map order, of which an occurrence stays unreplaced (split over runs or in a hyperlink beside
    // a name the run pass replaced); names that values bring in do not count.
    std::vector<std::string> names_left;
    // Occurrences of the variable names and bracketed texts that lie over several runs, in every story, as found
    // before the replacement; those whose split is joinable can be mended by join_split_names.
    std::vector<NameOccurrence> split_names;
    // The map is empty: generation copies the template as it is and replaces nothing.
    bool copies_template = false;
    // The check counted with the wider fill turned on.
    bool extended_fill = false;

    // The number of variables that would be replaced at least once.
    std::size_t found() const;
    // True when some split name could be joined into one run.
    bool has_joinable_split() const;
};

// The setting's name as the window shows it.
inline constexpr const char* kExtendedFillSetting = "同时填写首页/偶数页页眉页脚、文本框、脚注和尾注、嵌套表格";
// For a report made with the wider fill off: "其中 {n} 处（{names}）在打开设置“{setting}”后会被填写", the names
// once each in report order, joined by "、"; empty when the setting would fill none of the listed places.
std::string extended_fill_note(const InspectionReport& report);

// Runs generation's replacement over an in-memory copy of the template and reports what it did and what it left,
// filling the wider set of places when `extended_fill` is on. Never writes a file. Throws docx::DocxError when the
// template cannot be read, as generation would.
InspectionReport inspect_template(const std::filesystem::path& template_path, const VariableMap& variables,
                                  bool extended_fill = false);
// The same on an open document, which is changed in memory.
InspectionReport inspect_document(docx::Document& document, const VariableMap& variables, bool extended_fill = false);

} // namespace generation
