/*
 * Replaces placeholders throughout a document and reports what was done. Each paragraph that
 * visit_filled_paragraphs hands over goes through replace_placeholders_in_paragraph, which adds to
 * a row of counts. Every count row and flag vector is indexed by a variable's position in the
 * VariableMap, and the closing loop turns them into counts per variable and a list of names left.
 */
#include "generation/document_fill.h"

#include "generation/placeholder_replacer.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace generation {

bool PlaceCounts::operator==(const PlaceCounts& other) const {
    return body == other.body && tables == other.tables && headers == other.headers && footers == other.footers;
}

FillResult fill_document(docx::Document& document, const VariableMap& variables, bool cli_mode, std::ostream& out,
                         FillOptions options) {
    FillResult result;
    std::array<ReplacementCounts, kAreaCount> tally;
    tally.fill(ReplacementCounts(variables.size(), 0));
    std::vector<bool> stranded(variables.size(), false);
    std::unordered_map<std::size_t, std::size_t> seen; // paragraph -> its place in result.paragraphs
    // One paragraph's replacements, when the paragraphs are kept: added to the tally afterwards.
    ReplacementCounts scratch(options.collect_paragraphs ? variables.size() : 0, 0);
    // A stream without a buffer drops whatever is written to it.
    std::ostream discard(nullptr);

    visit_filled_paragraphs(
        document,
        [&](const VisitedParagraph& visited) {
            // A fallback copy is filled like the rest, but its result, counts and messages are
            // dropped, so it does not affect the report.
            if (visited.fallback_copy) {
                replace_placeholders_in_paragraph(visited.paragraph, visited.text, variables, true, discard);
                return;
            }
            const auto area = static_cast<std::size_t>(visited.area);
            ReplacementCounts* counts = options.collect_paragraphs ? &scratch : &tally[area];
            const bool replaced = replace_placeholders_in_paragraph(visited.paragraph, visited.text, variables,
                                                                    cli_mode, out, counts, &stranded);
            result.replaced = result.replaced || replaced;
            if (replaced && visited.story_paragraph && !cli_mode)
                out << (visited.area == Area::header ? "页眉中的占位符已替换" : "页脚中的占位符已替换") << '\n';
            if (!options.collect_paragraphs)
                return;
            // The map stores an index because push_back may move the elements. A paragraph met
            // again, with the same id, finds its first index and adds to that entry.
            const auto [entry, first] = seen.emplace(visited.paragraph.id(), result.paragraphs.size());
            // Paragraphs without any replacement are listed too, with no variables.
            if (first)
                result.paragraphs.push_back({visited.paragraph, visited.area, {}});
            FilledParagraph& filled = result.paragraphs[entry->second];
            for (std::size_t i = 0; i < variables.size(); ++i) {
                if (scratch[i] == 0)
                    continue;
                tally[area][i] += scratch[i];
                // The same scratch row serves the next paragraph, so it must be all zero again;
                // otherwise these counts would be added twice.
                scratch[i] = 0;
                if (std::find(filled.variables.begin(), filled.variables.end(), i) == filled.variables.end())
                    filled.variables.push_back(i);
            }
        },
        options.extended_fill);

    result.counts.resize(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i) {
        // Rows 0 to 3 are taken by number, so the values of Area must keep the order of the fields
        // of PlaceCounts.
        result.counts[i] = {tally[0][i], tally[1][i], tally[2][i], tally[3][i]};
        if (stranded[i])
            result.names_left.push_back(variables[i].first);
    }
    return result;
}

} // namespace generation
