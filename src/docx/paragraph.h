#pragma once

#include "docx/run.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

// A w:p element.
class Paragraph {
public:
    Paragraph(pugi::xml_node node, XmlPart* part) : node_(node), part_(part) {}

    // Text of the direct runs and of the runs directly inside hyperlinks, in document order.
    std::string text() const;
    // The runs that are direct children of the paragraph, in document order.
    std::vector<Run> runs() const;
    // Removes everything but the paragraph properties.
    void clear();
    // Appends a run without properties holding `text`.
    Run append_run(std::string_view text);

    pugi::xml_node node() const { return node_; }
    XmlPart* part() const { return part_; }
    // A number that tells this paragraph from the others of its document while it is open.
    std::size_t id() const { return node_.hash_value(); }

private:
    pugi::xml_node node_;
    XmlPart* part_;
};

// Direct w:p children of `parent`, in document order.
std::vector<Paragraph> child_paragraphs(pugi::xml_node parent, XmlPart* part);

} // namespace docx
