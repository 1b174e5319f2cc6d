/*
 * Converts a run's XML to plain text and a RunFont, and writes both back into the same node. Text
 * is read from w:t, w:tab, w:cr and line breaks; set_text replaces just those elements and leaves
 * the run's other children in place. Fonts live in w:rPr, where an unset optional stands for an
 * absent property both when reading and when writing. Both setters mark the part dirty, but
 * set_text returns early when the text is already the same.
 */
#include "docx/run.h"

#include "common/unicode_text.h"

#include <array>
#include <cstring>
#include <vector>

namespace docx {
namespace {

// Children of w:rPr in the order ECMA-376 gives them (EG_RPrBase); anything else sorts after them.
// clang-format off
constexpr std::array<std::string_view, 39> kRunPropertyOrder = {
    "rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline", "shadow",
    "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing", "w", "kern", "position",
    "sz", "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em", "lang",
    "eastAsianLayout", "specVanish", "oMath"};
// clang-format on

bool is_line_break(const WordNames& w, pugi::xml_node node) {
    if (!w.is(node, "br"))
        return false;
    // A w:br without a type is a line break. Page and column breaks carry another type, so they
    // add nothing to the text and survive set_text.
    const std::string_view type = w.attribute(node, "type").value();
    return type.empty() || type == "textWrapping";
}

bool is_text_element(const WordNames& w, pugi::xml_node node) {
    return w.is(node, "t") || w.is(node, "tab") || w.is(node, "cr") || is_line_break(w, node);
}

// True for the characters XML 1.0 allows in content.
bool xml_char(UChar32 c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The text with ill-formed UTF-8 replaced by U+FFFD and characters that XML cannot hold removed.
std::string xml_safe(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // A negative code point marks ill-formed bytes. A well-formed but forbidden character leaves
    // no trace: "a\x01b" becomes "ab".
    text::for_each_code_point(s, [&](UChar32 c, std::string_view bytes) {
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else if (xml_char(c))
            out.append(bytes);
        return true;
    });
    return out;
}

// Without xml:space="preserve" whitespace at the ends of a w:t can be lost; double spaces are
// covered too. " a" and "a  b" need it, "a b" does not.
bool needs_preserve(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !s.empty() && (blank(s.front()) || blank(s.back()) || s.find("  ") != std::string_view::npos);
}

// Three states: no element gives nullopt, an element without w:val gives true, and otherwise only
// "false", "0" and "off" give false.
std::optional<bool> read_toggle(const WordNames& w, pugi::xml_node node) {
    if (!node)
        return std::nullopt;
    const pugi::xml_attribute val = w.attribute(node, "val");
    if (!val)
        return true;
    const std::string_view v = val.value();
    return !(v == "false" || v == "0" || v == "off");
}

// An attribute that is present but empty gives an empty string, which callers can tell from
// nullopt.
std::optional<std::string> read_attribute(const WordNames& w, pugi::xml_node node, std::string_view local) {
    if (const pugi::xml_attribute a = w.attribute(node, local))
        return std::string(a.value());
    return std::nullopt;
}

std::size_t property_rank(const WordNames& w, pugi::xml_node node) {
    for (std::size_t i = 0; i < kRunPropertyOrder.size(); ++i)
        if (w.is(node, kRunPropertyOrder[i]))
            return i;
    return kRunPropertyOrder.size();
}

// The w:rPr child `local`, created at its schema position when missing.
pugi::xml_node ensure_property(const WordNames& w, pugi::xml_node rpr, std::string_view local) {
    if (pugi::xml_node existing = w.child(rpr, local))
        return existing;
    // The new element goes before the first child that ranks higher. Adding "i" (rank 4) to a
    // w:rPr holding w:b (2) and w:sz (23) puts it between them. A name outside the table keeps the
    // top rank and is appended.
    std::size_t rank = kRunPropertyOrder.size();
    for (std::size_t i = 0; i < kRunPropertyOrder.size(); ++i)
        if (kRunPropertyOrder[i] == local)
            rank = i;
    for (pugi::xml_node c = rpr.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && property_rank(w, c) > rank)
            return rpr.insert_child_before(w.name(local).c_str(), c);
    return rpr.append_child(w.name(local).c_str());
}

void set_attribute(const WordNames& w, pugi::xml_node node, std::string_view local, const std::string& value) {
    pugi::xml_attribute a = w.attribute(node, local);
    if (!a)
        a = node.append_attribute(w.name(local).c_str());
    a.set_value(value.c_str());
}

void set_value_property(const WordNames& w, pugi::xml_node rpr, std::string_view local,
                        const std::optional<std::string>& value) {
    if (!value) {
        // When the property is absent this passes a null node, which pugixml ignores.
        rpr.remove_child(w.child(rpr, local));
        return;
    }
    set_attribute(w, ensure_property(w, rpr, local), "val", *value);
}

void set_toggle_property(const WordNames& w, pugi::xml_node rpr, std::string_view local, std::optional<bool> value) {
    if (!value) {
        rpr.remove_child(w.child(rpr, local));
        return;
    }
    pugi::xml_node node = ensure_property(w, rpr, local);
    // The bare element means on, so an old w:val such as "0" must go. Off is written out, because
    // removing the element would let a style's setting show through.
    if (*value)
        node.remove_attribute(w.attribute(node, "val"));
    else
        set_attribute(w, node, "val", "0");
}

} // namespace

// Unset and false compare unequal, as do unset and an empty string.
bool RunFont::operator==(const RunFont& o) const {
    return ascii == o.ascii && h_ansi == o.h_ansi && east_asia == o.east_asia && complex_script == o.complex_script &&
           size == o.size && complex_size == o.complex_size && bold == o.bold && italic == o.italic &&
           underline == o.underline;
}

std::string Run::text() const {
    const WordNames& w = part_->names();
    std::string out;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling()) {
        if (w.is(c, "t")) {
            // One w:t can hold several text and CDATA nodes, for example around a comment, so all
            // of them are joined.
            for (pugi::xml_node piece = c.first_child(); piece; piece = piece.next_sibling())
                if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata)
                    out += piece.value();
        } else if (w.is(c, "tab")) {
            out += '\t';
        } else if (w.is(c, "cr") || is_line_break(w, c)) {
            out += '\n';
        }
    }
    return out;
}

void Run::set_text(std::string_view requested) {
    const std::string text = xml_safe(requested);
    // The comparison uses the cleaned text, so input that differs only in removed characters
    // changes nothing and does not dirty the part.
    if (text == this->text())
        return;
    const WordNames& w = part_->names();
    std::vector<pugi::xml_node> old;
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        if (is_text_element(w, c))
            old.push_back(c);
    // New elements all go right before the first old one, which keeps their order and their place
    // among the other children. This anchor must stay in the tree until the last insertion, so the
    // old elements are removed at the end.
    const pugi::xml_node before = old.empty() ? pugi::xml_node() : old.front();
    auto add = [&](std::string_view local) {
        const std::string name = w.name(local);
        return before ? node_.insert_child_before(name.c_str(), before) : node_.append_child(name.c_str());
    };

    std::string segment;
    auto flush = [&] {
        // Adjacent separators, as in "\t\t", thus create no empty w:t between them.
        if (segment.empty())
            return;
        pugi::xml_node t = add("t");
        if (needs_preserve(segment))
            t.append_attribute("xml:space").set_value("preserve");
        t.append_child(pugi::node_pcdata).set_value(segment.c_str());
        segment.clear();
    };
    // Going byte by byte cannot split a character, since tab, CR and LF bytes never occur inside a
    // multi-byte UTF-8 sequence.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            flush();
            add("tab");
        } else if (c == '\n' || c == '\r') {
            flush();
            add("br");
            // CR LF counts as one break: "a\r\nb" becomes w:t, w:br, w:t.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            segment += c;
        }
    }
    flush();
    for (pugi::xml_node n : old)
        node_.remove_child(n);
    part_->mark_dirty();
}

RunFont Run::font() const {
    const WordNames& w = part_->names();
    RunFont font;
    const pugi::xml_node rpr = w.child(node_, "rPr");
    if (!rpr)
        return font;
    if (const pugi::xml_node fonts = w.child(rpr, "rFonts")) {
        font.ascii = read_attribute(w, fonts, "ascii");
        font.h_ansi = read_attribute(w, fonts, "hAnsi");
        font.east_asia = read_attribute(w, fonts, "eastAsia");
        font.complex_script = read_attribute(w, fonts, "cs");
    }
    // Sizes stay as the written strings, in half-points: "24" is 12 pt.
    font.size = read_attribute(w, w.child(rpr, "sz"), "val");
    font.complex_size = read_attribute(w, w.child(rpr, "szCs"), "val");
    font.bold = read_toggle(w, w.child(rpr, "b"));
    font.italic = read_toggle(w, w.child(rpr, "i"));
    // A w:u without w:val gives an empty string, which set_font writes back as a bare w:u.
    if (const pugi::xml_node u = w.child(rpr, "u"))
        font.underline = std::string(w.attribute(u, "val").value());
    return font;
}

// Replaces rather than merges: each unset member removes its property, while properties that
// RunFont does not cover, such as w:color, stay.
void Run::set_font(const RunFont& font) {
    const WordNames& w = part_->names();
    pugi::xml_node rpr = w.child(node_, "rPr");
    // The schema wants w:rPr first in the run, hence prepend.
    if (!rpr)
        rpr = node_.prepend_child(w.name("rPr").c_str());

    pugi::xml_node fonts = ensure_property(w, rpr, "rFonts");
    const std::pair<std::string_view, const std::optional<std::string>*> slots[] = {
        {"ascii", &font.ascii}, {"hAnsi", &font.h_ansi}, {"eastAsia", &font.east_asia}, {"cs", &font.complex_script}};
    for (const auto& [local, value] : slots) {
        if (*value)
            set_attribute(w, fonts, local, **value);
        else
            fonts.remove_attribute(w.attribute(fonts, local));
    }
    // w:rFonts was created above even if no slot is set, so an empty one is dropped here. Other
    // attributes, such as w:hint, keep it.
    if (!fonts.first_attribute() && !fonts.first_child())
        rpr.remove_child(fonts);

    set_toggle_property(w, rpr, "b", font.bold);
    set_toggle_property(w, rpr, "i", font.italic);
    set_value_property(w, rpr, "sz", font.size);
    set_value_property(w, rpr, "szCs", font.complex_size);
    if (font.underline) {
        pugi::xml_node u = ensure_property(w, rpr, "u");
        if (font.underline->empty())
            u.remove_attribute(w.attribute(u, "val"));
        else
            set_attribute(w, u, "val", *font.underline);
    } else {
        rpr.remove_child(w.child(rpr, "u"));
    }
    // A run left without any properties loses its w:rPr as well.
    if (!rpr.first_child() && !rpr.first_attribute())
        node_.remove_child(rpr);
    part_->mark_dirty();
}

} // namespace docx
