#include "generation/unfilled_places.h"

#include "docx/errors.h"
#include "docx/unread_text.h"
#include "generation/placeholder_patterns.h"
#include "generation/text_context.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>
#include <utility>

namespace generation {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Adds the names found in the unfilled text of `part` to `out`, and the paragraph of each to `paragraphs`.
void report_names(const docx::XmlPart& part, const std::unordered_set<std::size_t>& filled,
                  std::optional<UnvisitedPlace> whole_part, const VariableMap& variables,
                  std::vector<UnvisitedName>& out, std::vector<std::size_t>& paragraphs) {
    std::size_t number = 0;
    for (const docx::UnreadText& piece : docx::unread_text(part, filled)) {
        ++number;
        if (piece.text.empty())
            continue;
        const UnvisitedPlace place =
            whole_part ? *whole_part : (piece.textbox ? UnvisitedPlace::textbox : UnvisitedPlace::other);
        for (const auto& entry : variables) {
            const std::string& name = entry.first;
            if (name.empty())
                continue;
            for (std::size_t at = piece.text.find(name); at != std::string::npos;
                 at = piece.text.find(name, at + name.size())) {
                out.push_back({name, place, part.name(), context_around(piece.text, at, at + name.size()), number});
                paragraphs.push_back(piece.paragraph);
            }
        }
    }
}

// Marks the names that the wider fill would reach: those in paragraphs it visits and the narrow fill does not.
void mark_extended_fill(docx::Document& document, const std::unordered_set<std::size_t>& filled,
                        const std::vector<std::size_t>& paragraphs, std::vector<UnvisitedName>& names) {
    std::unordered_set<std::size_t> reached;
    try {
        visit_filled_paragraphs(
            document, [&](const VisitedParagraph& p) { reached.insert(p.paragraph.id()); }, true);
    } catch (const docx::DocxError&) {
        // A part only the wider fill reads is damaged: turning it on would not fill anything, so nothing is marked.
        return;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i].extended_fill = reached.count(paragraphs[i]) && !filled.count(paragraphs[i]);
}

} // namespace

UnvisitedPlace place_of_story(const docx::StoryLink& link, const std::vector<docx::StoryReference>& references) {
    if (link.kind == "footnotes")
        return UnvisitedPlace::footnote;
    if (link.kind == "endnotes")
        return UnvisitedPlace::endnote;
    if (link.kind == "comments")
        return UnvisitedPlace::comment;
    if (link.kind == "header" || link.kind == "footer") {
        for (const auto& ref : references) {
            if (lower(ref.part_name) != lower(link.part_name))
                continue;
            if (ref.type == "first")
                return ref.footer ? UnvisitedPlace::first_footer : UnvisitedPlace::first_header;
            if (ref.type == "even")
                return ref.footer ? UnvisitedPlace::even_footer : UnvisitedPlace::even_header;
        }
    }
    return UnvisitedPlace::other;
}

void find_unfilled(docx::Document& document, const VariableMap& variables, const FillResult& fill, bool extended_fill,
                   std::vector<UnvisitedName>& not_visited, std::vector<Leftover>& leftovers) {
    std::unordered_set<std::size_t> filled;
    for (const FilledParagraph& p : fill.paragraphs) {
        filled.insert(p.paragraph.id());
        const std::string text = p.paragraph.text();
        for (const PlaceholderMatch& m : find_placeholders(text))
            leftovers.push_back({text.substr(m.begin, m.end - m.begin), p.area, context_around(text, m.begin, m.end)});
    }

    // The parts generation fills: outside its paragraphs only what it never enters is left (text boxes unless the
    // wider fill is on, content controls ...). The stories of the wider fill keep their own place names.
    const std::vector<docx::StoryReference> references = document.story_references();
    std::vector<const docx::XmlPart*> scanned;
    std::vector<std::size_t> paragraphs; // the paragraph of each entry of not_visited
    auto scan = [&](const docx::XmlPart& part, std::optional<UnvisitedPlace> place) {
        if (std::find(scanned.begin(), scanned.end(), &part) != scanned.end())
            return;
        scanned.push_back(&part);
        report_names(part, filled, place, variables, not_visited, paragraphs);
    };
    auto story_place = [&](const docx::XmlPart& part, const char* kind) {
        return place_of_story({kind, part.name()}, references);
    };
    scan(document.main_part(), std::nullopt);
    const std::vector<docx::Section> sections = document.sections(extended_fill);
    for (const docx::Section& s : sections)
        for (const auto& story : {s.header, s.footer})
            if (story)
                scan(story->part(), std::nullopt);
    if (extended_fill) {
        for (const docx::Section& s : sections) {
            for (const auto& story : {s.first_header, s.even_header})
                if (story)
                    scan(story->part(), story_place(story->part(), "header"));
            for (const auto& story : {s.first_footer, s.even_footer})
                if (story)
                    scan(story->part(), story_place(story->part(), "footer"));
        }
        for (const auto& [notes, place] : {std::pair{document.footnotes(), UnvisitedPlace::footnote},
                                           std::pair{document.endnotes(), UnvisitedPlace::endnote}})
            if (!notes.empty())
                scan(notes.front().part(), place);
    }

    for (const docx::StoryLink& link : document.story_links()) {
        const docx::XmlPart* part = nullptr;
        try {
            part = &document.xml_part(link.part_name);
        } catch (const docx::DocxError&) {
            // Generation never reads this part, so it cannot change what generation does; nothing to report.
            continue;
        }
        scan(*part, place_of_story(link, references));
    }

    if (!extended_fill && !not_visited.empty())
        mark_extended_fill(document, filled, paragraphs, not_visited);
}

} // namespace generation
