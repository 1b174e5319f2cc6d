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
    // Paragraphs that held a name when reached: only they can still hold one afterwards.
    std::vector<docx::Paragraph> named;
    std::unordered_set<std::size_t> named_nodes;
    std::unordered_set<std::size_t> seen;

    visit_filled_paragraphs(document, [&](const VisitedParagraph& visited) {
        const auto area = static_cast<std::size_t>(visited.area);
        bool held_name = false;
        const bool replaced = replace_placeholders_in_paragraph(visited.paragraph, visited.text, variables, cli_mode,
                                                                out, &tally[area], &held_name);
        result.replaced = result.replaced || replaced;
        if (replaced && visited.story_paragraph && !cli_mode)
            out << (visited.area == Area::header ? "页眉中的占位符已替换" : "页脚中的占位符已替换") << '\n';
        const std::size_t node = visited.paragraph.node().hash_value();
        if (held_name && named_nodes.insert(node).second)
            named.push_back(visited.paragraph);
        if (collect_paragraphs && seen.insert(node).second)
            result.paragraphs.push_back({visited.paragraph, visited.area});
    });

    result.counts.resize(variables.size());
    for (std::size_t i = 0; i < variables.size(); ++i)
        result.counts[i] = {tally[0][i], tally[1][i], tally[2][i], tally[3][i]};
    std::vector<std::string> texts;
    for (const docx::Paragraph& p : named)
        texts.push_back(p.text());
    for (const auto& entry : variables)
        for (const std::string& t : texts)
            if (!entry.first.empty() && t.find(entry.first) != std::string::npos) {
                result.names_left.push_back(entry.first);
                break;
            }
    return result;
}

} // namespace generation
