#pragma once

#include "docx/paragraph.h"
#include "docx/table.h"

#include <vector>

namespace docx {

struct TextBox;

// Block content of one story below `node`: a footnote, an endnote or a text box's w:txbxContent.
class StoryContent {
public:
    StoryContent(pugi::xml_node node, XmlPart* part) : node_(node), part_(part) {}

    // Paragraphs that are direct children of the story, in document order.
    std::vector<Paragraph> paragraphs() const { return child_paragraphs(node_, part_); }
    // Tables that are direct children of the story, in document order.
    std::vector<Table> tables() const { return child_tables(node_, part_); }
    // Text boxes inside the story, not inside another text box; `in_fallback` when the story itself is a copy in
    // mc:Fallback.
    std::vector<TextBox> text_boxes(bool in_fallback = false) const;
    pugi::xml_node node() const { return node_; }
    XmlPart& part() const { return *part_; }

private:
    pugi::xml_node node_;
    XmlPart* part_;
};

// The text boxes below `scope`, in document order, with those inside a text box left out (they are found from that
// text box's content). `in_fallback` says that `scope` itself lies in an mc:Fallback.
std::vector<TextBox> text_boxes(pugi::xml_node scope, XmlPart* part, bool in_fallback = false);

// The content of one text box (w:txbxContent, of a DrawingML shape or of a VML one).
struct TextBox {
    StoryContent content;
    // The copy inside mc:Fallback, which readers that do not know the DrawingML shape show in its place.
    bool fallback = false;
};

inline std::vector<TextBox> StoryContent::text_boxes(bool in_fallback) const {
    return docx::text_boxes(node_, part_, in_fallback);
}

} // namespace docx
