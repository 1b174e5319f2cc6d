#include "generation/document_fill.h"

#include "generation/placeholder_replacer.h"

#include <array>
#include <unordered_set>

namespace generation {

bool PlaceCounts::operator==(const PlaceCounts& other) const {
    return body == other.body && tables == other.tables && headers == other.headers && footers == other.footers;
}

FillResult fill_document(docx::Document& document, const VariableMap& variables, bool cli_mode, std::ostream& out,
                         bool collect_paragraphs) {
    FillResult result;
    std::array<ReplacementCounts, kAreaCount> tally;
    tally.fill(ReplacementCounts(variables.size(), 0));
    std::vector<bool> stranded(variables.size(), false);
    std::unordered_set<std::size_t> seen;

    visit_filled_paragraphs(document, [&](const VisitedParagraph& visited) {
        const auto area = static_cast<std::size_t>(visited.area);
        const bool replaced = replace_placeholders_in_paragraph(visited.paragraph, visited.text, variables, cli_mode,
                                                                out, &tally[area], &stranded);
        result.replaced = result.replaced || replaced;
        if (replaced && visited.story_paragraph && !cli_mode)
            out << (visited.area == Area::header ? "页眉中的占位符已替换" : "页脚中的占位符已替换") << '\n';
        if (collect_paragraphs && seen.insert(visited.paragraph.node().hash_value()).second)
            result.paragraphs.push_back({visited.paragraph, visited.area});
    });

    result.counts.resize(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i) {
        result.counts[i] = {tally[0][i], tally[1][i], tally[2][i], tally[3][i]};
        if (stranded[i])
            result.names_left.push_back(variables[i].first);
    }
    return result;
}

} // namespace generation
