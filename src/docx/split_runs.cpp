/*
 * Lists the paragraphs of a document's parts, maps the bytes of one paragraph's text to the runs
 * that hold them, and merges a stretch of several runs into one where nothing visible would
 * change. RunLayout::read() builds text_ and spans_; check() judges a byte range from them and
 * from the XML around the runs; join() asks check() first, edits the tree and reads again. Offsets
 * given to check() or join() refer to the current text(), so they must be byte offsets into it.
 * The two walks that look for paragraphs and runs push children last to first, so that nodes come
 * off the stack in document order.
 */
#include "docx/split_runs.h"

#include "docx/errors.h"
#include "docx/run.h"

#include <algorithm>
#include <string_view>

namespace docx {
namespace {

// Drops the namespace prefix, so "mc:Fallback" gives "Fallback". WordNames compares only against
// the part's w: prefix and would not match that element.
std::string_view local_name(pugi::xml_node node) {
    const std::string_view name(node.name());
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool is_property(pugi::xml_node node) {
    const std::string_view name = local_name(node);
    return name.size() > 2 && name.substr(name.size() - 2) == "Pr";
}

bool is_fallback(pugi::xml_node node) {
    return local_name(node) == "Fallback";
}

// Each frame carries what surrounds its node, so position needs no lookup back up the tree: a
// paragraph in a table nested in another table's cell arrives with tables == 2.
void collect_paragraphs(XmlPart& part, const std::string& kind, std::vector<StoryParagraph>& out) {
    const WordNames& w = part.names();
    struct Frame {
        pugi::xml_node node;
        bool textbox;
        bool fallback;
        int tables;
    };
    std::vector<Frame> stack{{part.root(), false, false, 0}};
    while (!stack.empty()) {
        Frame frame = stack.back();
        stack.pop_back();
        const pugi::xml_node node = frame.node;
        if (node.type() != pugi::node_element || is_property(node))
            continue;
        // The paragraph's children are still pushed below, so paragraphs in a text box anchored in
        // it follow as entries of their own.
        if (w.is(node, "p"))
            out.push_back({Paragraph(node, &part), part.name(), kind, frame.textbox, frame.fallback, frame.tables});
        else if (w.is(node, "txbxContent"))
            frame.textbox = true;
        else if (w.is(node, "tbl"))
            ++frame.tables;
        else if (is_fallback(node))
            frame.fallback = true;
        // Children get the values as changed above; siblings already on the stack keep their own
        // copies.
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
            stack.push_back({c, frame.textbox, frame.fallback, frame.tables});
    }
}

bool invisible_property(const WordNames& w, pugi::xml_node node) {
    return w.is(node, "lang") || w.is(node, "noProof");
}

// The owner is needed because a hint is ignored on w:rFonts only. The rsid test is by prefix and
// covers rsidR, rsidRPr and the like.
bool invisible_attribute(const WordNames& w, pugi::xml_node owner, pugi::xml_attribute a) {
    std::string_view name(a.name());
    const auto colon = name.find(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    return local.substr(0, 4) == "rsid" || (w.is(owner, "rFonts") && w.attribute(owner, "hint") == a);
}

// A text that is equal for two property elements exactly when they look the same: attributes and children in a
// fixed order, the invisible ones left out.
std::string canonical(const WordNames& w, pugi::xml_node node) {
    std::vector<std::string> attributes;
    for (pugi::xml_attribute a : node.attributes())
        if (!invisible_attribute(w, node, a))
            attributes.push_back(std::string(a.name()) + "=\"" + a.value() + "\"");
    std::vector<std::string> children;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element) {
            if (!invisible_property(w, c)) {
                std::string child = canonical(w, c);
                // An w:rFonts that held only the hint says nothing.
                if (!(w.is(c, "rFonts") && child == "<" + std::string(c.name()) + ">"))
                    children.push_back(std::move(child));
            }
        } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            children.push_back(c.value());
        }
    }
    // Sorting removes the order of writing: a w:rPr with w:b then w:i and one with w:i then w:b
    // both give "<w:rPr><w:b><w:i></>".
    std::sort(attributes.begin(), attributes.end());
    std::sort(children.begin(), children.end());
    std::string out = "<" + std::string(node.name());
    for (const std::string& a : attributes)
        out += " " + a;
    out += ">";
    // The end mark is written only after children, so an element with nothing visible is exactly
    // "<name>". The w:rFonts test above and visible_properties() rely on that form.
    if (!children.empty()) {
        for (const std::string& c : children)
            out += c;
        out += "</>";
    }
    return out;
}

// A missing w:rPr, an empty one and one holding only invisible settings all give the empty string,
// so such runs compare as equal.
std::string visible_properties(const WordNames& w, pugi::xml_node run) {
    const pugi::xml_node rpr = w.child(run, "rPr");
    if (!rpr)
        return "";
    std::string out = canonical(w, rpr);
    return out == "<" + std::string(rpr.name()) + ">" ? "" : out;
}

bool is_field_run(const WordNames& w, pugi::xml_node run) {
    return w.child(run, "fldChar") || w.child(run, "instrText") || w.child(run, "delInstrText");
}

// True for what a run holding a piece of a joined text may contain.
bool plain_run_content(const WordNames& w, pugi::xml_node c) {
    if (c.type() != pugi::node_element)
        return true;
    if (w.is(c, "rPr") || w.is(c, "t") || w.is(c, "tab") || w.is(c, "cr") || w.is(c, "lastRenderedPageBreak"))
        return true;
    if (w.is(c, "br")) {
        // A w:br without w:type is a line break, which Run::text() carries as a line feed. A page
        // or column break is not in that text and would vanish when join() removes its run.
        const std::string_view type = w.attribute(c, "type").value();
        return type.empty() || type == "textWrapping";
    }
    return false;
}

// A run that shows nothing: properties, a cached page break or empty text only.
bool empty_run(const WordNames& w, pugi::xml_node run) {
    for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (w.is(c, "rPr") || w.is(c, "lastRenderedPageBreak"))
            continue;
        if (w.is(c, "t") && std::string_view(c.text().get()).empty())
            continue;
        return false;
    }
    return true;
}

// What an element between two pieces means for the join.
RunJoin between(const WordNames& w, pugi::xml_node node) {
    if (node.type() != pugi::node_element)
        return RunJoin::joinable;
    if (w.is(node, "proofErr") || w.is(node, "bookmarkStart") || w.is(node, "bookmarkEnd"))
        return RunJoin::joinable;
    if (w.is(node, "r")) {
        // Asked before empty_run(), since a run holding only a field character is not empty and
        // would otherwise be reported as other.
        if (is_field_run(w, node))
            return RunJoin::field;
        // An empty run has no span in RunLayout, so join() leaves it in the tree.
        return empty_run(w, node) ? RunJoin::joinable : RunJoin::other;
    }
    if (w.is(node, "fldSimple"))
        return RunJoin::field;
    if (w.is(node, "hyperlink"))
        return RunJoin::hyperlink;
    return RunJoin::other;
}

// Why pieces under different parents cannot be joined: the nearest hyperlink or field around one of them.
RunJoin container_reason(const WordNames& w, pugi::xml_node run, pugi::xml_node paragraph) {
    RunJoin reason = RunJoin::other;
    // A hyperlink at any level wins at once; a field is only remembered, because a hyperlink may
    // still follow further out.
    for (pugi::xml_node n = run.parent(); n && n != paragraph; n = n.parent()) {
        if (w.is(n, "hyperlink"))
            return RunJoin::hyperlink;
        if (w.is(n, "fldSimple"))
            reason = RunJoin::field;
    }
    return reason;
}

} // namespace

std::vector<StoryParagraph> story_paragraphs(Document& document) {
    std::vector<StoryParagraph> out;
    std::vector<const XmlPart*> seen{&document.main_part()};
    collect_paragraphs(document.main_part(), "document", out);
    for (const StoryLink& link : document.story_links()) {
        XmlPart* part = nullptr;
        try {
            part = &document.xml_part(link.part_name);
        } catch (const DocxError&) {
            continue;
        }
        // Several links can lead to the same part, for example sections sharing a header. Its
        // paragraphs are listed once, under the kind of the first link.
        if (std::find(seen.begin(), seen.end(), part) != seen.end())
            continue;
        seen.push_back(part);
        collect_paragraphs(*part, link.kind, out);
    }
    return out;
}

RunLayout::RunLayout(Paragraph paragraph) : paragraph_(paragraph), part_(paragraph.part()) {
    read();
}

void RunLayout::read() {
    text_.clear();
    spans_.clear();
    const WordNames& w = part_->names();
    std::vector<pugi::xml_node> stack;
    for (pugi::xml_node c = paragraph_.node().last_child(); c; c = c.previous_sibling())
        stack.push_back(c);
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        // Nested paragraphs have their own layout, and fallback content would repeat text that its
        // alternative already holds.
        if (node.type() != pugi::node_element || is_property(node) || is_fallback(node) || w.is(node, "p") ||
            w.is(node, "del") || w.is(node, "moveFrom"))
            continue;
        if (w.is(node, "r")) {
            const std::string text = Run(node, part_).text();
            if (!text.empty()) {
                // Spans are half-open and leave no gaps in the text: runs "ab" and "cde" give
                // [0,2) and [2,5). Runs without text get none, so neighbouring spans need not be
                // neighbouring siblings.
                spans_.push_back({node, text_.size(), text_.size() + text.size()});
                text_ += text;
            }
            continue;
        }
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
            stack.push_back(c);
    }
}

// Formatting is compared last, so a structural obstacle is reported even when the pieces also look
// different.
RunJoin RunLayout::check(std::size_t begin, std::size_t end) const {
    if (begin >= end || end > text_.size())
        return RunJoin::single_run;
    // Finds the pieces the range touches. With spans [0,3), [3,7), [7,9) and the range [3,8),
    // first is 1, as the span ending at 3 is passed over, and last is 2, as 7 lies before 8.
    std::size_t first = 0;
    while (first < spans_.size() && spans_[first].end <= begin)
        ++first;
    std::size_t last = first;
    while (last + 1 < spans_.size() && spans_[last + 1].begin < end)
        ++last;
    if (first >= spans_.size() || first == last)
        return RunJoin::single_run;

    const WordNames& w = part_->names();
    const pugi::xml_node parent = spans_[first].run.parent();
    for (std::size_t i = first; i <= last; ++i) {
        const pugi::xml_node run = spans_[i].run;
        if (run.parent() != parent) {
            const RunJoin a = container_reason(w, spans_[first].run, paragraph_.node());
            const RunJoin b = container_reason(w, run, paragraph_.node());
            return a == RunJoin::hyperlink || b == RunJoin::hyperlink ? RunJoin::hyperlink
                   : a == RunJoin::field || b == RunJoin::field       ? RunJoin::field
                                                                      : RunJoin::other;
        }
        if (is_field_run(w, run))
            return RunJoin::field;
        for (pugi::xml_node c = run.first_child(); c; c = c.next_sibling())
            if (!plain_run_content(w, c))
                return RunJoin::other;
    }
    // Between the pieces: only what does not show.
    RunJoin blocked = RunJoin::joinable;
    // The pieces share a parent here, so their order among the siblings is their order in spans_.
    // Pieces met on the way were checked above and are stepped over.
    std::size_t next_piece = first + 1;
    for (pugi::xml_node n = spans_[first].run.next_sibling(); n && n != spans_[last].run; n = n.next_sibling()) {
        if (next_piece <= last && n == spans_[next_piece].run) {
            ++next_piece;
            continue;
        }
        // A field or hyperlink settles the answer. Any other obstacle is held back, as a field or
        // hyperlink further on takes precedence.
        const RunJoin r = between(w, n);
        if (r == RunJoin::field || r == RunJoin::hyperlink)
            return r;
        if (r != RunJoin::joinable)
            blocked = r;
    }
    if (blocked != RunJoin::joinable)
        return blocked;
    const std::string look = visible_properties(w, spans_[first].run);
    for (std::size_t i = first + 1; i <= last; ++i)
        if (visible_properties(w, spans_[i].run) != look)
            return RunJoin::visible_difference;
    return RunJoin::joinable;
}

RunJoin RunLayout::join(std::size_t begin, std::size_t end) {
    const RunJoin verdict = check(begin, end);
    if (verdict != RunJoin::joinable)
        return verdict;
    // A joinable verdict guarantees at least two pieces, so this search ends without a bounds
    // test.
    std::size_t first = 0;
    while (spans_[first].end <= begin)
        ++first;
    std::size_t last = first;
    while (last + 1 < spans_.size() && spans_[last + 1].begin < end)
        ++last;
    const Span head = spans_[first];
    const Span tail = spans_[last];
    // The head keeps its text before `begin` too. Joining [1,7) of "Hel", "lo", " world" makes the
    // head "Hello w", removes "lo" and leaves "orld" in the tail.
    Run(head.run, part_).set_text(std::string_view(text_).substr(head.begin, end - head.begin));
    for (std::size_t i = first + 1; i < last; ++i)
        spans_[i].run.parent().remove_child(spans_[i].run);
    // What lies past `end` stays in the last run with that run's own properties; a run used up
    // entirely is removed.
    const std::string_view rest = std::string_view(text_).substr(end, tail.end - end);
    if (rest.empty())
        tail.run.parent().remove_child(tail.run);
    else
        Run(tail.run, part_).set_text(rest);
    part_->mark_dirty();
    // spans_ now names removed runs and old offsets. Reading must come last, because `rest` is a
    // view into text_.
    read();
    return verdict;
}

} // namespace docx
