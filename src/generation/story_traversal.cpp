#include "generation/story_traversal.h"

namespace generation {
namespace {

class Walker {
public:
    explicit Walker(const std::function<void(const VisitedParagraph&)>& visit) : visit_(visit) {}

    void paragraphs(std::vector<docx::Paragraph> paragraphs, Area area, bool story_paragraph) {
        for (docx::Paragraph& p : paragraphs) {
            const std::string text = p.text();
            if (!text.empty())
                visit_({p, text, area, story_paragraph});
        }
    }

    void table(const docx::Table& table, Area area) {
        for (const docx::Row& row : table.rows())
            for (const docx::Cell& cell : row.cells())
                paragraphs(cell.paragraphs(), area, false);
    }

    void story(const docx::HeaderFooter& story, Area area) {
        paragraphs(story.paragraphs(), area, true);
        for (const docx::Table& t : story.tables())
            table(t, area);
    }

private:
    const std::function<void(const VisitedParagraph&)>& visit_;
};

} // namespace

void visit_filled_paragraphs(docx::Document& document, const std::function<void(const VisitedParagraph&)>& visit) {
    Walker walker(visit);
    walker.paragraphs(document.paragraphs(), Area::body, false);
    for (const docx::Table& t : document.tables())
        walker.table(t, Area::table);
    const std::vector<docx::Section> sections = document.sections();
    for (const docx::Section& s : sections)
        if (s.header)
            walker.story(*s.header, Area::header);
    for (const docx::Section& s : sections)
        if (s.footer)
            walker.story(*s.footer, Area::footer);
}

} // namespace generation
