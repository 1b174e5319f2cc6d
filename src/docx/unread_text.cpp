#include "docx/unread_text.h"

#include <string_view>

namespace docx {
namespace {

std::string_view local_name(const char* qualified) {
    const std::string_view name(qualified);
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// True when `t` is part of the text Paragraph::text() reads from `p`.
bool read_through_paragraph(const WordNames& w, pugi::xml_node t, pugi::xml_node p) {
    const pugi::xml_node run = t.parent();
    if (!w.is(run, "r"))
        return false;
    const pugi::xml_node holder = run.parent();
    return holder == p || (w.is(holder, "hyperlink") && holder.parent() == p);
}

} // namespace

std::vector<UnreadText> unread_text(const XmlPart& part, const std::unordered_set<std::size_t>& read) {
    const WordNames& w = part.names();
    std::vector<UnreadText> out;
    std::vector<pugi::xml_node> paragraphs; // the node of each entry of `out`
    struct Frame {
        pugi::xml_node node;
        long paragraph; // the entry of the innermost paragraph around the node, or -1
        bool textbox;
    };
    // An explicit stack: documents nest elements far deeper than the call stack would bear.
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
        if (w.is(node, "p")) {
            paragraphs.push_back(node);
            out.push_back({node.hash_value(), frame.textbox, std::string()});
            frame.paragraph = static_cast<long>(out.size()) - 1;
        } else if (w.is(node, "txbxContent")) {
            frame.textbox = true;
        } else if (w.is(node, "t")) {
            if (frame.paragraph >= 0) {
                const pugi::xml_node p = paragraphs[frame.paragraph];
                if (!read.count(p.hash_value()) || !read_through_paragraph(w, node, p))
                    for (pugi::xml_node piece = node.first_child(); piece; piece = piece.next_sibling())
                        if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata)
                            out[frame.paragraph].text += piece.value();
            }
            continue;
        }
        for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
            stack.push_back({c, frame.paragraph, frame.textbox});
    }
    return out;
}

} // namespace docx
