#pragma once

#include "common/clock.h"
#include "common/result.h"
#include "generation/document_fill.h"
#include "generation/unfilled_places.h"
#include "generation/variable_map.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace generation {

// What the facade hands over after it has found the project and the template.
struct GenerationRequest {
    std::string project_id;
    std::string template_name;           // e.g. "report.docx"
    std::filesystem::path template_path; // full path from the template list
    std::string save_path;               // the save folder exactly as stored (relative resolves against cwd)
    std::string project_name;            // record's name, mapped to a safe folder name by the layer
    VariableMap variables;
    std::string output_name; // empty: generated "{base}_{%Y%m%d_%H%M%S}.docx"
    bool cli_mode = true;
    // Also fill first-page and even-page headers and footers, text boxes, footnotes, endnotes and nested tables.
    bool extended_fill = false;
};

// What one generation did, beyond its result pair.
struct GenerationOutcome {
    GenerationOutcome() = default;
    // Only the result pair: nothing copied, no name left, no counts.
    GenerationOutcome(Result result) : result(std::move(result)) {}

    Result result{false, std::string()};
    // The project had no variables and the template was copied as it is.
    bool copied = false;
    // Variable names, in map order, of which an occurrence in the filled text stayed unreplaced.
    std::vector<std::string> names_left;
    // Replacements per variable in map order; empty when nothing was filled.
    std::vector<PlaceCounts> counts;
    // Variable names the document still holds where generation does not fill, and placeholder-like texts left in
    // what it filled, as the template check finds them.
    std::vector<UnvisitedName> not_visited;
    std::vector<Leftover> leftovers;
    // Lines about the document's name (a variable of the name rule the project lacks), shown first.
    std::vector<std::string> name_warnings;

    // The document holds something the check finds: a name in an unfilled place or a leftover placeholder other than
    // the names left, which are told apart.
    bool has_findings() const;
};

// Everything of generate_document after the project/template lookups: copy path for empty variables, open,
// diagnostics, traversal, save. Prints what the rules say (to `out`), returns (true, output_path) or (false, message).
// Never throws.
Result generate_document(const GenerationRequest& request, std::ostream& out, const timeutil::Clock& clock);
// The same, with what the generation did.
GenerationOutcome generate_document_outcome(const GenerationRequest& request, std::ostream& out,
                                            const timeutil::Clock& clock);

// The log lines that follow a document's success line in the window: the name warnings, "⚠ 项目没有变量，已原样复制
// 模板" for a copied template, "⚠ 未替换的变量名: {names}" (joined by "、") when names were left in the filled text,
// one "⚠ {place}中仍有: {names}" per place generation does not fill, and "⚠ 疑似未填写的占位符: {texts}".
std::vector<std::string> outcome_warnings(const GenerationOutcome& outcome);
// The closing box's line for `documents` documents that hold names in unfilled places or leftover placeholders.
std::string documents_with_findings_line(int documents);
// The closing box's line for `documents` documents that still hold variable names: "其中 {n} 个文档含未替换的变量名".
std::string documents_with_names_left_line(int documents);

} // namespace generation
