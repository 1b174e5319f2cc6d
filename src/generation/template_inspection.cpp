#include "generation/template_inspection.h"

#include "common/unicode_text.h"
#include "docx/errors.h"
#include "generation/document_fill.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <utility>

namespace generation {
namespace {

constexpr std::size_t kContext = 20;
constexpr std::size_t kLongestPlaceholder = 40;

struct Brackets {
    std::string_view open;
    std::string_view close;
    std::string_view inner_open;  // may not occur inside
    std::string_view inner_close; // may not occur inside
};

// Longer openers first, so "{{" wins over "{" at the same place.
constexpr Brackets kBrackets[] = {
    {"${", "}", "{", "}"},        {"{{", "}}", "{", "}"},       {"{", "}", "{", "}"},     {"[[", "]]", "[", "]"},
    {"<<", ">>", "<", ">"},       {"【", "】", "【", "】"},     {"〖", "〗", "〖", "〗"}, {"«", "»", "«", "»"},
    {"＄｛", "｝", "｛", "｝"},   {"｛｛", "｝｝", "｛", "｝"}, {"｛", "｝", "｛", "｝"}, {"［［", "］］", "［", "］"},
    {"＜＜", "＞＞", "＜", "＞"},
};

bool starts_with(std::string_view s, std::size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

// True when the text may be a placeholder's name: short, on one line, not blank.
bool plausible_inner(std::string_view inner, const Brackets& b) {
    if (inner.empty() || inner.find(b.inner_open) != std::string_view::npos ||
        inner.find(b.inner_close) != std::string_view::npos)
        return false;
    std::size_t count = 0;
    bool blank = true;
    bool ok = true;
    text::for_each_code_point(inner, [&](UChar32 c, std::string_view) {
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 || c == 0x2029 ||
            ++count > kLongestPlaceholder) {
            ok = false;
            return false;
        }
        if (!(c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000))
            blank = false;
        return true;
    });
    return ok && !blank;
}

// The last `n` code points of a UTF-8 text.
std::string_view last_code_points(std::string_view s, std::size_t n) {
    std::size_t at = s.size();
    while (at > 0 && n > 0) {
        --at;
        if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80)
            --n;
    }
    return s.substr(at);
}

bool may_hold_placeholder(std::string_view text) {
    if (text.find_first_of("{[<") != std::string_view::npos)
        return true;
    for (std::string_view mark : {"【", "〖", "«", "｛", "［", "＜"})
        if (text.find(mark) != std::string_view::npos)
            return true;
    return false;
}

std::string_view local_name(const char* qualified) {
    const std::string_view name(qualified);
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The text of each paragraph of a part that generation does not fill: all of it for a paragraph generation does not
// reach, for one it fills whatever lies outside its direct runs and hyperlinks (content controls, tracked
// insertions, fields). Alternate content that a word processor shows in place of another (mc:Fallback) is left out.
class UnfilledText {
public:
    struct Piece {
        std::string text;
        bool textbox;
        pugi::xml_node paragraph;
    };

    UnfilledText(const docx::XmlPart& part, const std::unordered_set<std::size_t>& filled)
        : w_(part.names()), filled_(filled) {
        struct Frame {
            pugi::xml_node node;
            long paragraph;
            bool textbox;
        };
        std::vector<Frame> stack{{part.root(), -1, false}};
        while (!stack.empty()) {
            Frame frame = stack.back();
            stack.pop_back();
            const pugi::xml_node node = frame.node;
            if (node.type() != pugi::node_element)
                continue;
            const std::string_view name = local_name(node.name());
            // Property elements (rPr, pPr, tcPr, sectPr ...) hold no text: skipping them halves the walk.
            if (name == "Fallback" || (name.size() > 2 && name.substr(name.size() - 2) == "Pr"))
                continue;
            if (w_.is(node, "p")) {
                nodes_.push_back(node);
                pieces_.push_back({std::string(), frame.textbox, node});
                frame.paragraph = static_cast<long>(pieces_.size()) - 1;
            } else if (w_.is(node, "txbxContent")) {
                frame.textbox = true;
            } else if (w_.is(node, "t")) {
                if (frame.paragraph >= 0 && !filled_text(node, nodes_[frame.paragraph]))
                    for (pugi::xml_node piece = node.first_child(); piece; piece = piece.next_sibling())
                        if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata)
                            pieces_[frame.paragraph].text += piece.value();
                continue;
            }
            for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
                stack.push_back({c, frame.paragraph, frame.textbox});
        }
    }

    const std::vector<Piece>& pieces() const { return pieces_; }

private:
    // True when `t` is part of the text generation reads from the filled paragraph `p`.
    bool filled_text(pugi::xml_node t, pugi::xml_node p) const {
        if (!filled_.count(p.hash_value()))
            return false;
        const pugi::xml_node run = t.parent();
        if (!w_.is(run, "r"))
            return false;
        const pugi::xml_node holder = run.parent();
        return holder == p || (w_.is(holder, "hyperlink") && holder.parent() == p);
    }

    const docx::WordNames& w_;
    const std::unordered_set<std::size_t>& filled_;
    std::vector<pugi::xml_node> nodes_;
    std::vector<Piece> pieces_;
};

// Adds the names found in the unfilled text of `part` to `out`, and the paragraph of each to `paragraphs`.
void report_names(const docx::XmlPart& part, const std::unordered_set<std::size_t>& filled,
                  std::optional<UnvisitedPlace> whole_part, const VariableMap& variables,
                  std::vector<UnvisitedName>& out, std::vector<std::size_t>& paragraphs) {
    const UnfilledText unfilled(part, filled);
    std::size_t number = 0;
    for (const UnfilledText::Piece& piece : unfilled.pieces()) {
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
                paragraphs.push_back(piece.paragraph.hash_value());
            }
        }
    }
}

} // namespace

std::string context_around(std::string_view text, std::size_t begin, std::size_t end) {
    std::string out = std::string(last_code_points(text.substr(0, begin), kContext)) +
                      std::string(text.substr(begin, end - begin)) +
                      text::first_code_points(text.substr(end), kContext);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return out;
}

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

namespace {

// Marks the names that the wider fill would reach: those in paragraphs it visits and the narrow fill does not.
void mark_extended_fill(docx::Document& document, const std::unordered_set<std::size_t>& filled,
                        const std::vector<std::size_t>& paragraphs, std::vector<UnvisitedName>& names) {
    std::unordered_set<std::size_t> reached;
    try {
        visit_filled_paragraphs(
            document, [&](const VisitedParagraph& p) { reached.insert(p.paragraph.node().hash_value()); }, true);
    } catch (const docx::DocxError&) {
        // A part only the wider fill reads is damaged: turning it on would not fill anything, so nothing is marked.
        return;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i].extended_fill = reached.count(paragraphs[i]) && !filled.count(paragraphs[i]);
}

} // namespace

const char* json_name(UnvisitedPlace place) {
    switch (place) {
    case UnvisitedPlace::textbox:
        return "textbox";
    case UnvisitedPlace::footnote:
        return "footnote";
    case UnvisitedPlace::endnote:
        return "endnote";
    case UnvisitedPlace::comment:
        return "comment";
    case UnvisitedPlace::first_header:
        return "first_header";
    case UnvisitedPlace::first_footer:
        return "first_footer";
    case UnvisitedPlace::even_header:
        return "even_header";
    case UnvisitedPlace::even_footer:
        return "even_footer";
    case UnvisitedPlace::other:
        break;
    }
    return "other";
}

const char* label(UnvisitedPlace place) {
    switch (place) {
    case UnvisitedPlace::textbox:
        return "文本框或图形";
    case UnvisitedPlace::footnote:
        return "脚注";
    case UnvisitedPlace::endnote:
        return "尾注";
    case UnvisitedPlace::comment:
        return "批注";
    case UnvisitedPlace::first_header:
        return "首页页眉";
    case UnvisitedPlace::first_footer:
        return "首页页脚";
    case UnvisitedPlace::even_header:
        return "偶数页页眉";
    case UnvisitedPlace::even_footer:
        return "偶数页页脚";
    case UnvisitedPlace::other:
        break;
    }
    return "其他位置";
}

const char* json_name(Area area) {
    switch (area) {
    case Area::body:
        return "body";
    case Area::table:
        return "table";
    case Area::header:
        return "header";
    case Area::footer:
        break;
    }
    return "footer";
}

const char* label(Area area) {
    switch (area) {
    case Area::body:
        return "正文";
    case Area::table:
        return "表格";
    case Area::header:
        return "页眉";
    case Area::footer:
        break;
    }
    return "页脚";
}

std::size_t InspectionReport::found() const {
    return static_cast<std::size_t>(
        std::count_if(variables.begin(), variables.end(), [](const VariableUse& v) { return v.total > 0; }));
}

bool InspectionReport::has_joinable_split() const {
    return std::any_of(split_names.begin(), split_names.end(),
                       [](const NameOccurrence& o) { return o.split == docx::RunJoin::joinable; });
}

std::vector<PlaceholderMatch> find_placeholders(std::string_view text) {
    std::vector<PlaceholderMatch> matches;
    if (!may_hold_placeholder(text))
        return matches;
    std::size_t at = 0;
    while (at < text.size()) {
        bool matched = false;
        for (const Brackets& b : kBrackets) {
            if (!starts_with(text, at, b.open))
                continue;
            const std::size_t inner = at + b.open.size();
            const std::size_t close = text.find(b.close, inner);
            if (close == std::string_view::npos || !plausible_inner(text.substr(inner, close - inner), b))
                continue;
            matches.push_back({at, close + b.close.size()});
            at = close + b.close.size();
            matched = true;
            break;
        }
        if (matched)
            continue;
        // On to the next code point.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return matches;
}

void find_unfilled(docx::Document& document, const VariableMap& variables, const FillResult& fill,
                   bool extended_fill, std::vector<UnvisitedName>& not_visited, std::vector<Leftover>& leftovers) {
    std::unordered_set<std::size_t> filled;
    for (const FilledParagraph& p : fill.paragraphs) {
        filled.insert(p.paragraph.node().hash_value());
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

InspectionReport inspect_document(docx::Document& document, const VariableMap& variables, bool extended_fill) {
    InspectionReport report;
    report.copies_template = variables.empty();
    report.extended_fill = extended_fill;
    NameSearch search;
    for (const auto& entry : variables)
        search.names.push_back(entry.first);
    for (NameOccurrence& o : find_names(document, search))
        if (o.split != docx::RunJoin::single_run)
            report.split_names.push_back(std::move(o));
    std::ostringstream silent;
    FillResult fill = fill_document(document, variables, true, silent, {extended_fill, true});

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
        if (std::find(names.begin(), names.end(), n.name) == names.end())
            names.push_back(n.name);
    }
    if (count == 0)
        return std::string();
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : "、") + name;
    return "其中 " + std::to_string(count) + " 处（" + joined + "）在打开设置“" + kExtendedFillSetting +
           "”后会被填写";
}

InspectionReport inspect_template(const std::filesystem::path& template_path, const VariableMap& variables,
                                  bool extended_fill) {
    docx::Document document = docx::Document::open(template_path);
    return inspect_document(document, variables, extended_fill);
}

} // namespace generation
