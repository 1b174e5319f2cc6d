/*
 * Hands the paragraphs that have text to a callback, which may change them as the walk goes on.
 * Body paragraphs come first, then body tables, then the headers of all sections, then their
 * footers. Extended filling adds text boxes after the body tables and inside each header and
 * footer, nested tables, and at the end footnotes and endnotes. Walker turns each container into
 * calls of `paragraphs`, the one place that calls the visitor, and carries the area and the
 * fallback flag down to it.
 */
#include "generation/story_traversal.h"

#include <unordered_set>

namespace generation {
namespace {

class Walker {
public:
    Walker(const std::function<void(const VisitedParagraph&)>& visit, bool extended)
        : visit_(visit), extended_(extended) {}

    // Each text is read just before its own visit, so it shows what earlier visits changed.
    void paragraphs(std::vector<docx::Paragraph> paragraphs, Area area, bool story_paragraph, bool fallback = false) {
        for (docx::Paragraph& p : paragraphs) {
            const std::string text = p.text();
            if (!text.empty())
                visit_({p, text, area, story_paragraph, fallback});
        }
    }

    void table(const docx::Table& table, Area area, bool fallback = false) {
        if (!extended_) {
            // `fallback` can be left out here: only `text_boxes` passes it, and that runs in
            // extended mode alone.
            for (const docx::Row& row : table.rows())
                for (const docx::Cell& cell : row.cells())
                    paragraphs(cell.paragraphs(), area, false);
            return;
        }
        // Nested tables wait on a stack of their own: nesting can go deeper than calls could. A merged cell's
        // nested tables are taken once, however many columns or rows the cell covers.
        std::vector<docx::Table> pending{table};
        while (!pending.empty()) {
            // Copied before pop_back, which destroys the element that back() refers to.
            const docx::Table current = pending.back();
            pending.pop_back();
            std::vector<docx::Table> nested;
            std::unordered_set<std::size_t> cells_seen;
            for (const docx::Row& row : current.rows())
                for (const docx::Cell& cell : row.cells()) {
                    paragraphs(cell.paragraphs(), area, false, fallback);
                    // Only the nested tables depend on this check; the paragraphs above are
                    // visited each time the row lists the cell. The set starts empty for each
                    // table, so ids are compared within one table only.
                    if (cells_seen.insert(cell.id()).second)
                        for (docx::Table& t : cell.tables())
                            nested.push_back(t);
                }
            // Pushed in reverse so that the first nested table is popped next: with A and B nested
            // in a table and A1 in A, the order is the outer table, A, A1, B.
            pending.insert(pending.end(), nested.rbegin(), nested.rend());
        }
    }

    // Each text box is filled, then searched for the text boxes inside it, so nothing a filling removes is visited.
    void text_boxes(std::vector<docx::TextBox> boxes, Area area) {
        std::vector<docx::TextBox> pending(boxes.rbegin(), boxes.rend());
        while (!pending.empty()) {
            const docx::TextBox box = pending.back();
            pending.pop_back();
            paragraphs(box.content.paragraphs(), area, false, box.fallback);
            for (const docx::Table& t : box.content.tables())
                table(t, area, box.fallback);
            const std::vector<docx::TextBox> inner = box.content.text_boxes(box.fallback);
            pending.insert(pending.end(), inner.rbegin(), inner.rend());
        }
    }

    // Only paragraphs directly in the header or footer count as story paragraphs. Its tables keep
    // the header or footer area, whereas body tables get Area::table.
    void story(const docx::HeaderFooter& story, Area area) {
        paragraphs(story.paragraphs(), area, true);
        for (const docx::Table& t : story.tables())
            table(t, area);
        if (extended_)
            text_boxes(story.text_boxes(), area);
    }

    // Called in extended mode only, so the text boxes need no test of `extended_` here. Everything
    // in a note, its tables included, is reported as body.
    void note(const docx::StoryContent& note) {
        paragraphs(note.paragraphs(), Area::body, false);
        for (const docx::Table& t : note.tables())
            table(t, Area::body);
        text_boxes(note.text_boxes(), Area::body);
    }

private:
    // A reference, not a copy: the caller's function must outlive the walker, which holds here
    // because the walker is local to the call below.
    const std::function<void(const VisitedParagraph&)>& visit_;
    bool extended_;
};

} // namespace

void visit_filled_paragraphs(docx::Document& document, const std::function<void(const VisitedParagraph&)>& visit,
                             bool extended_fill) {
    Walker walker(visit, extended_fill);
    walker.paragraphs(document.paragraphs(), Area::body, false);
    for (const docx::Table& t : document.tables())
        walker.table(t, Area::table);
    // Asked for only now, after the body paragraphs and tables have been visited, so the list
    // reflects their filling.
    if (extended_fill)
        walker.text_boxes(document.text_boxes(), Area::body);
    // Read once for both loops. With two sections the order is header 1, header 2, footer 1,
    // footer 2, and within a section the default, first-page and even-page ones; those that are
    // absent are skipped.
    const std::vector<docx::Section> sections = document.sections(extended_fill);
    for (const docx::Section& s : sections)
        for (const auto* story : {&s.header, &s.first_header, &s.even_header})
            if (*story)
                walker.story(**story, Area::header);
    for (const docx::Section& s : sections)
        for (const auto* story : {&s.footer, &s.first_footer, &s.even_footer})
            if (*story)
                walker.story(**story, Area::footer);
    if (extended_fill) {
        for (const docx::StoryContent& note : document.footnotes())
            walker.note(note);
        for (const docx::StoryContent& note : document.endnotes())
            walker.note(note);
    }
}

} // namespace generation
