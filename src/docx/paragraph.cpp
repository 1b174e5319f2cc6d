/*
 * Reads and edits a paragraph directly on its pugixml node: text and runs are gathered by walking
 * the children afresh on each call, while clear and append_run change the tree and then mark the
 * part dirty, so that saving writes it anew.
 */
#include "docx/paragraph.h"

namespace docx {

std::vector<Paragraph> child_paragraphs(pugi::xml_node parent, XmlPart* part) {
    return word_children<Paragraph>(parent, part, "p");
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
    return word_children<Run>(node_, part_, "r");
}

void Paragraph::clear() {
    const WordNames& w = part_->names();
    for (pugi::xml_node c = node_.first_child(); c;) {
        // The sibling is fetched before the removal, because a removed node can no longer lead to
        // it.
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
