#pragma once

#include "docx/document.h"
#include "docx/split_runs.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace generation {

// One occurrence of a name in a template: a variable name or a bracketed text, in any story.
struct NameOccurrence {
    std::string name;
    const char* place_key = ""; // "body", "table", "header", "footer", "textbox", "footnote" ...
    const char* place = ""; // the place as the window shows it: 正文, 表格, 页眉, 页脚, 文本框或图形, 脚注 ...
    bool filled = false; // generation fills the paragraph it sits in
    // single_run when one run holds it whole; otherwise what joining its pieces meets, or joinable.
    docx::RunJoin split = docx::RunJoin::single_run;
    std::string part;    // the package part, e.g. "word/document.xml"
    std::string context; // up to 20 code points each side
};

// Which names a scan looks for: the given texts, and the bracketed texts the template check recognises.
struct NameSearch {
    std::vector<std::string> names;
    bool placeholders = true;
};

// Every occurrence of the searched names in every paragraph of every story of the document (body, tables at any
// depth, headers and footers of every kind, text boxes, footnotes, endnotes, comments), in document order. Where a
// longer name encloses a shorter one at the same place only the longer counts; the copy of a text box that a word
// processor shows in place of another is not counted twice. Changes nothing. Throws docx::DocxError.
std::vector<NameOccurrence> find_names(docx::Document& document, const NameSearch& search);

// What joining the split names of a document did.
struct TidyReport {
    std::vector<NameOccurrence> joined;     // each now held by one run
    std::vector<NameOccurrence> not_joined; // split, and left as they were (the reason in `split`)

    // The number of names left because a piece looks different.
    std::size_t format_refusals() const;
};

// Joins every split occurrence of the searched names whose pieces differ only invisibly into its first run (see
// docx::RunLayout), in every story, text box copies alike. Throws docx::DocxError.
TidyReport join_split_names(docx::Document& document, const NameSearch& search);

// A bracketed name found in templates, proposed as a variable.
struct ProposedName {
    std::string name; // brackets included: the text generation would look for
    std::size_t count = 0;
    std::vector<std::string> places; // where it occurs, as the window shows it, each once in the order first met
    bool known = false;              // among the names given as the project's
    bool unfilled = false;           // some occurrence sits where generation never fills
    bool split_look = false;         // some occurrence is split over runs that look different
};

// The proposals of a set of templates, in order of first occurrence, and the templates that could not be read.
struct Proposals {
    std::vector<ProposedName> names;
    std::vector<std::string> failures; // "{file name}: {error}"
};

// The bracketed texts the template check recognises in every story of each template, counted over all of them.
// Reads the templates only.
Proposals propose_names(const std::vector<std::filesystem::path>& templates, const std::vector<std::string>& known);

// The reason a split name stays, as the window shows it ("格式不同" ...), and in machine-readable output.
const char* label(docx::RunJoin verdict);
const char* json_name(docx::RunJoin verdict);

} // namespace generation
