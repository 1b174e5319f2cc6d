#pragma once

#include "docx/document.h"

#include <cstddef>
#include <functional>
#include <string>

namespace generation {

// Where generation meets a paragraph: the body, a body table, a primary header or a primary footer (the tables of
// headers and footers count with them).
enum class Area { body, table, header, footer };
inline constexpr std::size_t kAreaCount = 4;

// One paragraph that generation fills, with its text as read just before, and where it is.
struct VisitedParagraph {
    docx::Paragraph& paragraph;
    const std::string& text;
    Area area;
    // True for a header's or footer's own paragraph, false for one in its tables.
    bool story_paragraph;
};

// Calls `visit` for every paragraph with non-empty text that generation fills, in generation's order: the body
// paragraphs, the body tables row by row and cell by cell (a merged cell once per grid column it covers), the
// primary header of every section, then the primary footer of every section (an inherited one again for each
// section). Throws docx::DocxError.
void visit_filled_paragraphs(docx::Document& document, const std::function<void(const VisitedParagraph&)>& visit);

} // namespace generation
