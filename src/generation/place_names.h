#pragma once

#include "generation/story_traversal.h"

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

} // namespace generation
