#pragma once

#include "docx/document.h"
#include "generation/document_fill.h"
#include "generation/place_names.h"
#include "generation/story_traversal.h"
#include "generation/variable_map.h"

#include <cstddef>
#include <string>
#include <vector>

namespace generation {

// One occurrence of a variable name in text generation does not fill.
struct UnvisitedName {
    std::string name;
    UnvisitedPlace place;
    std::string part;          // the package part, e.g. "word/footnotes.xml"
    std::string context;       // up to 20 code points each side of the name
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

// Where generation leaves the text of a linked story part (footnotes, a first-page header ...).
UnvisitedPlace place_of_story(const docx::StoryLink& link, const std::vector<docx::StoryReference>& references);
// What a filled document still holds after `fill` (a pass that collected its paragraphs): variable names in text
// generation does not fill (with the wider fill on or off), and placeholder-like texts left in the filled paragraphs.
void find_unfilled(docx::Document& document, const VariableMap& variables, const FillResult& fill, bool extended_fill,
                   std::vector<UnvisitedName>& not_visited, std::vector<Leftover>& leftovers);

} // namespace generation
