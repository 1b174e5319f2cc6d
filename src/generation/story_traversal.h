#pragma once

#include "docx/document.h"

#include <cstddef>
#include <functional>
#include <string>

namespace generation {

// Where generation meets a paragraph: the body, a body table, a header or a footer (the tables of headers and footers
// count with them). With the wider fill a text box counts with the story that holds it, a nested table with its
// outer table, footnotes and endnotes with the body.
enum class Area { body, table, header, footer };
inline constexpr std::size_t kAreaCount = 4;

// One paragraph that generation fills, with its text as read just before, and where it is.
struct VisitedParagraph {
    docx::Paragraph& paragraph;
    const std::string& text;
    Area area;
    // True for a header's or footer's own paragraph, false for one in its tables or text boxes.
    bool story_paragraph;
    // True in the second copy of a text box (the one in mc:Fallback): it is filled like the first, which alone counts.
    bool fallback_copy = false;
};

// Calls `visit` for every paragraph with non-empty text that generation fills, in generation's order: the body
// paragraphs, the body tables row by row and cell by cell (a merged cell once per grid column it covers), the
// primary header of every section, then the primary footer of every section (an inherited one again for each
// section).
// With `extended_fill` also: tables nested in cells at any depth (after the paragraphs of their table), the text
// boxes of the body (after the body tables) and of every header and footer (after its tables), both copies of each;
// after each section's primary header its first-page and even-page headers, inherited the same way, and likewise for
// footers; and last the footnotes and endnotes. Throws docx::DocxError.
void visit_filled_paragraphs(docx::Document& document, const std::function<void(const VisitedParagraph&)>& visit,
                             bool extended_fill = false);

} // namespace generation
