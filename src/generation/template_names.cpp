/*
 * Finds names in a document's paragraphs, tells for each whether it lies over several runs and
 * whether generation fills its place, and can join the split ones. find_names and join_split_names
 * share one walk and differ only in the action they pass to it: one asks the run layout for a
 * verdict, the other lets it change the runs. propose_names builds on find_names, merging the
 * bracketed texts of several templates into one list. The label and json_name functions at the end
 * turn a verdict into text.
 */
#include "generation/template_names.h"

#include "generation/place_names.h"
#include "generation/placeholder_patterns.h"
#include "generation/story_traversal.h"
#include "generation/text_context.h"
#include "generation/unfilled_places.h"

#include <algorithm>
#include <unordered_map>

namespace generation {
namespace {

// A half-open byte range [begin, end) in the paragraph's text, with its own copy of the name found
// there.
struct Stretch {
    std::size_t begin;
    std::size_t end;
    std::string name;
};

// The searched names in one paragraph's text, left to right, longer first at one place, without duplicates.
std::vector<Stretch> stretches(const std::string& text, const NameSearch& search) {
    std::vector<Stretch> out;
    for (const std::string& name : search.names) {
        if (name.empty())
            continue;
        // The search resumes behind the match, so one name never overlaps itself: "aa" in "aaa" is
        // found once, at 0.
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + name.size()))
            out.push_back({at, at + name.size(), name});
    }
    if (search.placeholders)
        for (const PlaceholderMatch& m : find_placeholders(text))
            out.push_back({m.begin, m.end, text.substr(m.begin, m.end - m.begin)});
    // The order matters to the pass below, which looks only backwards. With "ab" and "abcd" both
    // at 0, the longer [0,4) comes first and [0,2) is then dropped.
    std::sort(out.begin(), out.end(), [](const Stretch& a, const Stretch& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
    });
    // A stretch inside one kept before it is the same occurrence seen through a shorter name.
    std::vector<Stretch> kept;
    std::size_t covered = 0;
    for (Stretch& s : out) {
        // Equal ranges, such as a bracketed text that is also a variable name, are dropped here
        // too. Ranges that overlap only in part both stay: after [0,4), a range [2,6) ends beyond
        // the covered 4.
        if (!kept.empty() && s.end <= covered)
            continue;
        covered = std::max(covered, s.end);
        kept.push_back(std::move(s));
    }
    return kept;
}

// Answers where a paragraph sits. Both maps are built once, before the walk, so that each
// occurrence costs only lookups.
class Places {
public:
    explicit Places(docx::Document& document) : references_(document.story_references()) {
        // This is the visit without the wider fill, so a place that only the wider fill reaches
        // counts as unfilled. A paragraph visited repeatedly, as in a merged cell or an inherited
        // header, keeps the area of its first visit, because emplace doesn't overwrite.
        visit_filled_paragraphs(document,
                                [&](const VisitedParagraph& v) { filled_.emplace(v.paragraph.id(), v.area); });
        for (const docx::StoryLink& link : document.story_links())
            stories_.emplace(link.part_name, place_of_story(link, references_));
    }

    void describe(const docx::StoryParagraph& p, NameOccurrence& o) const {
        const auto filled = filled_.find(p.paragraph.id());
        if (filled != filled_.end()) {
            o.filled = true;
            o.place_key = json_name(filled->second);
            o.place = label(filled->second);
            return;
        }
        UnvisitedPlace place = UnvisitedPlace::other;
        // The text box test comes before the story lookup, so an unfilled text box in a header is
        // reported as a text box and not by the header's kind. A part without an entry in the map
        // stays "other".
        if (p.textbox) {
            place = UnvisitedPlace::textbox;
        } else {
            const auto story = stories_.find(p.part);
            if (story != stories_.end())
                place = story->second;
        }
        o.place_key = json_name(place);
        o.place = label(place);
    }

private:
    std::vector<docx::StoryReference> references_;
    std::unordered_map<std::size_t, Area> filled_;
    std::unordered_map<std::string, UnvisitedPlace> stories_;
};

// Walks every paragraph's names; `act` decides each occurrence's verdict (check or join).
template <class Act> void walk(docx::Document& document, const NameSearch& search, Act act) {
    // The places are looked up by paragraph id, so the ids met here must be the ones the visit in
    // the constructor saw.
    const Places places(document);
    for (const docx::StoryParagraph& p : docx::story_paragraphs(document)) {
        docx::RunLayout layout(p.paragraph);
        if (layout.text().empty())
            continue;
        // The ranges are computed once per paragraph, before any join. They stay usable only while
        // the action leaves the paragraph's text unchanged and merely moves it between runs.
        for (const Stretch& s : stretches(layout.text(), search)) {
            NameOccurrence o;
            o.name = s.name;
            o.split = act(layout, s);
            // The action has already run at this point, so a fallback copy of a text box is joined
            // like the first copy, yet it isn't recorded and doesn't count twice.
            if (p.fallback)
                continue;
            places.describe(p, o);
            o.part = p.part;
            o.context = context_around(layout.text(), s.begin, s.end);
            act.record(std::move(o));
        }
    }
}

} // namespace

// Refusals for other reasons, such as a field or a hyperlink in between, are in not_joined as well
// but are left out of this number.
std::size_t TidyReport::format_refusals() const {
    return static_cast<std::size_t>(std::count_if(not_joined.begin(), not_joined.end(), [](const NameOccurrence& o) {
        return o.split == docx::RunJoin::visible_difference;
    }));
}

std::vector<NameOccurrence> find_names(docx::Document& document, const NameSearch& search) {
    struct Check {
        std::vector<NameOccurrence>& out;
        docx::RunJoin operator()(docx::RunLayout& layout, const Stretch& s) const {
            return layout.check(s.begin, s.end);
        }
        void record(NameOccurrence o) const { out.push_back(std::move(o)); }
    };
    // walk takes the action by value, so the action holds a reference to this vector; a vector
    // inside it would be lost with the copy.
    std::vector<NameOccurrence> out;
    walk(document, search, Check{out});
    return out;
}

TidyReport join_split_names(docx::Document& document, const NameSearch& search) {
    struct Join {
        TidyReport& report;
        docx::RunJoin operator()(docx::RunLayout& layout, const Stretch& s) const {
            return layout.join(s.begin, s.end);
        }
        // A name that one run already held goes into neither list, so the two together count only
        // the names that were split.
        void record(NameOccurrence o) const {
            if (o.split == docx::RunJoin::joinable)
                report.joined.push_back(std::move(o));
            else if (o.split != docx::RunJoin::single_run)
                report.not_joined.push_back(std::move(o));
        }
    };
    TidyReport report;
    walk(document, search, Join{report});
    return report;
}

Proposals propose_names(const std::vector<std::filesystem::path>& templates, const std::vector<std::string>& known) {
    Proposals proposals;
    std::unordered_map<std::string, std::size_t> index;
    for (const std::filesystem::path& path : templates) {
        std::vector<NameOccurrence> found;
        // A template that fails is noted and skipped, and the others are still read. Its
        // occurrences are merged only after the whole scan succeeded, so a failure adds nothing to
        // the counts.
        try {
            docx::Document document = docx::Document::open(path);
            found = find_names(document, {{}, true});
        } catch (const std::exception& e) {
            proposals.failures.push_back(path.filename().u8string() + ": " + e.what());
            continue;
        }
        for (const NameOccurrence& o : found) {
            // The size before the insertion is the position the new entry will get: the first name
            // maps to 0, the second to 1. Positions stay valid when the vector grows, where
            // pointers to its elements would not.
            auto [at, added] = index.emplace(o.name, proposals.names.size());
            if (added) {
                ProposedName name;
                name.name = o.name;
                name.known = std::find(known.begin(), known.end(), o.name) != known.end();
                proposals.names.push_back(std::move(name));
            }
            ProposedName& name = proposals.names[at->second];
            ++name.count;
            if (std::find(name.places.begin(), name.places.end(), o.place) == name.places.end())
                name.places.push_back(o.place);
            // Both flags stick: one unfilled or differently formatted occurrence sets them for the
            // name, whatever the later ones are.
            name.unfilled = name.unfilled || !o.filled;
            name.split_look = name.split_look || o.split == docx::RunJoin::visible_difference;
        }
    }
    return proposals;
}

// The switch has no default, so compilers can warn when a new verdict lacks a case; such a value
// would get the text for "other".
const char* label(docx::RunJoin verdict) {
    switch (verdict) {
    case docx::RunJoin::single_run:
        return "未拆分";
    case docx::RunJoin::joinable:
        return "可合并";
    case docx::RunJoin::visible_difference:
        return "格式不同";
    case docx::RunJoin::field:
        return "中间有域";
    case docx::RunJoin::hyperlink:
        return "跨超链接";
    case docx::RunJoin::other:
        break;
    }
    return "中间有其他内容";
}

const char* json_name(docx::RunJoin verdict) {
    switch (verdict) {
    case docx::RunJoin::single_run:
        return "single_run";
    case docx::RunJoin::joinable:
        return "joinable";
    case docx::RunJoin::visible_difference:
        return "visible_difference";
    case docx::RunJoin::field:
        return "field";
    case docx::RunJoin::hyperlink:
        return "hyperlink";
    case docx::RunJoin::other:
        break;
    }
    return "other";
}

} // namespace generation
