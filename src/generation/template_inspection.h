#pragma once

#include "docx/document.h"
#include "generation/document_fill.h"
#include "generation/story_traversal.h"
#include "generation/template_names.h"
#include "generation/variable_map.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace generation {

// Text that generation does not fill, where a variable name stays as it is.
enum class UnvisitedPlace {
    textbox, // text boxes and shapes in the body or a header or footer that is filled
    footnote,
    endnote,
    comment,
    first_header, // first-page header or footer
    first_footer,
    even_header, // even-page header or footer
    even_footer,
    other, // nested tables, content controls, tracked insertions, the glossary and any other story
};

// The place's name in machine-readable output ("textbox", "first_header" ...).
const char* json_name(UnvisitedPlace place);
// The place as the window shows it.
const char* label(UnvisitedPlace place);
// The area's name in machine-readable output: "body", "table", "header", "footer".
const char* json_name(Area area);
// The area as the window shows it.
const char* label(Area area);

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

// One occurrence of a variable name in text generation does not fill.
struct UnvisitedName {
    std::string name;
    UnvisitedPlace place;
    std::string part;    // the package part, e.g. "word/footnotes.xml"
    std::string context; // up to 20 code points each side of the name
    std::size_t paragraph = 0; // the paragraph's number within its part, so names of one paragraph go together
    // Filled when the wider fill is turned on (first-page and even-page headers and footers, text boxes, footnotes,
    // endnotes, nested tables); only ever set when it is off.
    bool extended_fill = false;
};

// A text that looks like an unfilled placeholder, in filled text after the replacement.
struct Leftover {
    std::string text; // brackets included
    Area place;
    std::string context; // up to 20 code points each side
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

// Where generation leaves the text of a linked story part (footnotes, a first-page header ...).
UnvisitedPlace place_of_story(const docx::StoryLink& link, const std::vector<docx::StoryReference>& references);
// About 20 code points each side of the bytes [begin, end) of `text`, on one line.
std::string context_around(std::string_view text, std::size_t begin, std::size_t end);
// What a filled document still holds after `fill` (a pass that collected its paragraphs): variable names in text
// generation does not fill (with the wider fill on or off), and placeholder-like texts left in the filled paragraphs.
void find_unfilled(docx::Document& document, const VariableMap& variables, const FillResult& fill,
                   bool extended_fill, std::vector<UnvisitedName>& not_visited, std::vector<Leftover>& leftovers);

// A bracketed stretch found in a text, as byte offsets.
struct PlaceholderMatch {
    std::size_t begin;
    std::size_t end;
};
// Short texts (1 to 40 code points, no line break, not blank, no bracket of their own kind inside) between {{ }},
// { }, ${ }, [[ ]], 【 】, 〖 〗, « », << >> or the full-width forms ｛｛ ｝｝, ｛ ｝, ＄｛ ｝, ［［ ］］, ＜＜ ＞＞,
// left to right without overlap.
std::vector<PlaceholderMatch> find_placeholders(std::string_view text);

} // namespace generation
