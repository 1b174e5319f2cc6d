#include "docx/paragraph.h"

#include "docx/table.h"

namespace docx {
namespace {

// The direct children of `parent` with the given WordprocessingML local name, wrapped as T.
template <class T> std::vector<T> children_named(pugi::xml_node parent, XmlPart* part, const char* local_name) {
    const WordNames& w = part->names();
    std::vector<T> out;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (w.is(c, local_name))
            out.emplace_back(c, part);
    return out;
}

} // namespace

std::vector<Paragraph> child_paragraphs(pugi::xml_node parent, XmlPart* part) {
    return children_named<Paragraph>(parent, part, "p");
}

std::vector<Table> child_tables(pugi::xml_node parent, XmlPart* part) {
    return children_named<Table>(parent, part, "tbl");
}

std::string Paragraph::text() const {
    const WordNames& w = part_->names();
    std::string out;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
        if (w.is(c, "r")) {
            out += Run(c, part_).text();
        } else if (w.is(c, "hyperlink")) {
            for (pugi::xml_node r = c.first_child(); r; r = r.next_sibling())
                if (w.is(r, "r"))
                    out += Run(r, part_).text();
        }
    }
    return out;
}

std::vector<Run> Paragraph::runs() const {
    const WordNames& w = part_->names();
    std::vector<Run> runs;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        if (w.is(c, "r"))
            runs.emplace_back(c, part_);
    return runs;
}

void Paragraph::clear() {
    const WordNames& w = part_->names();
    for (pugi::xml_node c = node_.first_child(); c;) {
        const pugi::xml_node next = c.next_sibling();
        if (!w.is(c, "pPr"))
            node_.remove_child(c);
        c = next;
    }
    part_->mark_dirty();
}

Run Paragraph::append_run(std::string_view text) {
    Run run(node_.append_child(part_->names().name("r").c_str()), part_);
    run.set_text(text);
    part_->mark_dirty();
    return run;
}

} // namespace docx
