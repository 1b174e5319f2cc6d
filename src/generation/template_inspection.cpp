/*
 * Learns what filling a template would do by carrying it out on the document in memory and reading
 * the result. inspect_document records names split over runs first, then runs the fill, then goes
 * through the paragraphs the fill collected for stretched line breaks, and last asks for names and
 * placeholders still unfilled. The document is left with its names replaced, so a second
 * inspection of the same object would count differently. inspect_template opens a fresh document
 * for each call.
 */
#include "generation/template_inspection.h"

#include "generation/document_fill.h"
#include "generation/text_context.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace generation {

std::size_t InspectionReport::found() const {
    return static_cast<std::size_t>(
        std::count_if(variables.begin(), variables.end(), [](const VariableUse& v) { return v.total > 0; }));
}

bool InspectionReport::has_joinable_split() const {
    return std::any_of(split_names.begin(), split_names.end(),
                       [](const NameOccurrence& o) { return o.split == docx::RunJoin::joinable; });
}

InspectionReport inspect_document(docx::Document& document, const VariableMap& variables, bool extended_fill) {
    InspectionReport report;
    report.copies_template = variables.empty();
    report.extended_fill = extended_fill;
    NameSearch search;
    for (const auto& entry : variables)
        search.names.push_back(entry.first);
    // This has to run before the fill: afterwards the replaced names are gone from the text, and
    // their splits could no longer be seen. The search keeps its default of including bracketed
    // texts, so splits of those are listed even when the map is empty.
    for (NameOccurrence& o : find_names(document, search))
        if (o.split != docx::RunJoin::single_run)
            report.split_names.push_back(std::move(o));
    std::ostringstream silent;
    FillResult fill = fill_document(document, variables, true, silent, {extended_fill, true});

    // The counts run parallel to the map: fill.counts[i] belongs to variables[i], so a variable
    // that was never replaced still gets an entry with zeros.
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const PlaceCounts& c = fill.counts[i];
        report.variables.push_back(
            {variables[i].first, variables[i].second, c.body, c.tables, c.headers, c.footers, c.total()});
    }
    report.names_left = std::move(fill.names_left);

    for (const FilledParagraph& p : fill.paragraphs) {
        const std::string text = p.paragraph.text();
        for (std::size_t i : p.variables) {
            const std::string& value = variables[i].second;
            const std::size_t value_break = value.find('\n');
            if (value_break == std::string::npos || !document.stretches_line_breaks(p.paragraph))
                continue;
            std::size_t at = text.find(value);
            // With the value "ab\ncd" found at byte 10, the break is at 10 + 2 = 12. When the
            // value no longer stands whole in the paragraph, its first line break of any origin is
            // used instead.
            at = at == std::string::npos ? text.find('\n') : at + value_break;
            if (at == std::string::npos)
                continue;
            report.justified_breaks.push_back({variables[i].first, p.area, context_around(text, at, at)});
        }
    }
    find_unfilled(document, variables, fill, extended_fill, report.not_visited, report.leftovers);
    return report;
}

std::string extended_fill_note(const InspectionReport& report) {
    std::size_t count = 0;
    std::vector<std::string> names;
    for (const UnvisitedName& n : report.not_visited) {
        if (!n.extended_fill)
            continue;
        ++count;
        // Occurrences are counted but names are listed once: two hits of one name and one of
        // another give a count of 3 and two names.
        if (std::find(names.begin(), names.end(), n.name) == names.end())
            names.push_back(n.name);
    }
    if (count == 0)
        return std::string();
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : "、") + name;
    return "其中 " + std::to_string(count) + " 处（" + joined + "）在打开设置“" + kExtendedFillSetting + "”后会被填写";
}

InspectionReport inspect_template(const std::filesystem::path& template_path, const VariableMap& variables,
                                  bool extended_fill) {
    docx::Document document = docx::Document::open(template_path);
    return inspect_document(document, variables, extended_fill);
}

} // namespace generation
