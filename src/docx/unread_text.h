#pragma once

#include "docx/xml_part.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace docx {

// The text of one paragraph that is not read through Paragraph::text() of the paragraphs read.
struct UnreadText {
    std::size_t paragraph = 0; // the paragraph's Paragraph::id()
    bool textbox = false;      // it lies in a text box or shape
    std::string text;          // its w:t text in document order; empty when there is none
};

// One entry per paragraph of `part` at any depth, in document order. For a paragraph whose id is in `read` it holds
// whatever lies outside its direct runs and the runs directly in its hyperlinks (content controls, tracked
// insertions, fields ...), for any other all of its text; the text of a nested paragraph counts with that one.
// Alternate content that a word processor shows in place of another (mc:Fallback) is left out, its paragraphs too.
std::vector<UnreadText> unread_text(const XmlPart& part, const std::unordered_set<std::size_t>& read);

} // namespace docx
