#include "docx/story.h"

#include <cstring>

namespace docx {
namespace {

bool local_name_is(pugi::xml_node node, const char* local) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

// Property elements (pPr, rPr, tblPr, sectPr ...) hold no text box; skipping them saves most of the walk.
bool is_property(pugi::xml_node node) {
    const std::size_t length = std::strlen(node.name());
    return length > 2 && std::strcmp(node.name() + length - 2, "Pr") == 0;
}

} // namespace

std::vector<TextBox> text_boxes(pugi::xml_node scope, XmlPart* part, bool in_fallback) {
    const WordNames& w = part->names();
    std::vector<TextBox> out;
    struct Frame {
        pugi::xml_node node;
        bool fallback;
    };
    // An explicit stack: documents nest elements far deeper than the call stack would bear.
    std::vector<Frame> stack;
    for (pugi::xml_node c = scope.last_child(); c; c = c.previous_sibling())
        stack.push_back({c, in_fallback});
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        if (frame.node.type() != pugi::node_element || is_property(frame.node) || w.is(frame.node, "t"))
            continue;
        if (w.is(frame.node, "txbxContent")) {
            out.push_back({StoryContent(frame.node, part), frame.fallback});
            continue;
        }
        const bool fallback = frame.fallback || local_name_is(frame.node, "Fallback");
        for (pugi::xml_node c = frame.node.last_child(); c; c = c.previous_sibling())
            stack.push_back({c, fallback});
    }
    return out;
}

} // namespace docx
