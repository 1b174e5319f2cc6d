#pragma once

#include "docx/paragraph.h"
#include "generation/variable_map.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace generation {

// Occurrences replaced, one counter per variable in map order; a replacer given one adds what it replaces.
using ReplacementCounts = std::vector<std::size_t>;

// `text` with every occurrence of `name` replaced by `value`, scanning from the left without overlaps and without
// rescanning inserted values. An empty name changes nothing. Adds the number of occurrences to `count` when given.
std::string replace_all(std::string_view text, std::string_view name, std::string_view value,
                        std::size_t* count = nullptr);

// `text` with the variables applied one after another in map order; adds each variable's occurrences to `counts`
// (sized like the map) when given.
std::string apply_variables(std::string text, const VariableMap& variables, ReplacementCounts* counts = nullptr);

// True when some non-empty variable name occurs in `text`.
bool contains_any_name(std::string_view text, const VariableMap& variables);

// Variables applied to one paragraph; diagnostic lines go to `out` when cli_mode is false.
// First names wholly inside single direct runs are replaced there, keeping all formatting; only when no run holds
// a name, the joined paragraph text is replaced and the paragraph rewritten as one run with the first run's font.
// Returns true when something was replaced (or a name found in a run); false leaves the paragraph untouched.
bool replace_placeholders_in_paragraph(docx::Paragraph& paragraph, const VariableMap& variables, bool cli_mode,
                                       std::ostream& out);

// The same, for a caller that has just read the paragraph's text. When `counts` (sized like the map) is given, each
// variable's counter grows by the occurrences this call replaced: in the run pass every occurrence found in a run,
// in the whole-paragraph pass those of the joined text, and nothing when the paragraph is left untouched.
// When `stranded` (sized like the map) is given, a variable's flag is set when an occurrence of its name in the
// paragraph's text stays unreplaced: split over runs or in a hyperlink while the run pass replaced elsewhere. A name
// that a value brings in is not stranded.
bool replace_placeholders_in_paragraph(docx::Paragraph& paragraph, const std::string& paragraph_text,
                                       const VariableMap& variables, bool cli_mode, std::ostream& out,
                                       ReplacementCounts* counts = nullptr, std::vector<bool>* stranded = nullptr);

} // namespace generation
