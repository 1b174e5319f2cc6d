#pragma once

#include "docx/document.h"
#include "generation/story_traversal.h"
#include "generation/variable_map.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace generation {

// Replacements of one variable, by where they happened.
struct PlaceCounts {
    std::size_t body = 0;
    std::size_t tables = 0;
    std::size_t headers = 0;
    std::size_t footers = 0;
    std::size_t total() const { return body + tables + headers + footers; }
    bool operator==(const PlaceCounts& other) const;
};

// A paragraph generation filled, and where.
struct FilledParagraph {
    docx::Paragraph paragraph;
    Area area;
    // Positions in the map of the variables replaced in it.
    std::vector<std::size_t> variables;
};

// What a filling pass covers and keeps.
struct FillOptions {
    // Fill the wider set of places (see visit_filled_paragraphs).
    bool extended_fill = false;
    // Keep every filled paragraph in the result.
    bool collect_paragraphs = false;
};

// What one filling pass did to a document.
struct FillResult {
    // Some paragraph reported a replacement.
    bool replaced = false;
    // Per variable in map order.
    std::vector<PlaceCounts> counts;
    // Variable names, in map order, of which an occurrence in the filled paragraphs stayed unreplaced (split over
    // runs or in a hyperlink beside a name the run pass replaced). Names that values bring in do not count.
    std::vector<std::string> names_left;
    // Every filled paragraph once, in the order first met, the second copies of text boxes left out; only when
    // asked for.
    std::vector<FilledParagraph> paragraphs;
};

// Replaces the variables in every paragraph generation fills (see visit_filled_paragraphs), with the paragraph
// rules of replace_placeholders_in_paragraph. With cli_mode false the replacement lines and the header and footer
// lines go to `out`; the second copy of a text box is filled without lines and without counting. Throws
// docx::DocxError.
FillResult fill_document(docx::Document& document, const VariableMap& variables, bool cli_mode, std::ostream& out,
                         FillOptions options = {});

} // namespace generation
