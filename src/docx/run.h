#pragma once

#include "docx/xml_part.h"

#include <optional>
#include <string>
#include <string_view>

namespace docx {

// Font settings made directly on a run (its w:rPr); an empty optional means the run does not set it.
struct RunFont {
    // Font names of the four w:rFonts slots.
    std::optional<std::string> ascii;
    std::optional<std::string> h_ansi;
    std::optional<std::string> east_asia;
    std::optional<std::string> complex_script;
    // w:sz and w:szCs, in half-points, carried as written.
    std::optional<std::string> size;
    std::optional<std::string> complex_size;
    std::optional<bool> bold;
    std::optional<bool> italic;
    // The w:u style as written ("single", "double", "none" ...); an empty text for a w:u without w:val.
    std::optional<std::string> underline;

    bool operator==(const RunFont& other) const;
};

// A w:r element: its text and its direct font settings.
class Run {
public:
    Run(pugi::xml_node node, XmlPart* part) : node_(node), part_(part) {}

    // The run's text: w:t as written, w:tab as a tab, a line break (w:br that is not a page or column break, w:cr)
    // as a line feed.
    std::string text() const;
    // Replaces the run's text elements with `text` (tabs and line feeds become w:tab and w:br), at the place of the
    // first of them; run properties, pictures, field characters and page breaks stay where they are. Characters
    // that XML cannot carry are dropped and ill-formed UTF-8 becomes U+FFFD. Does nothing when the text is equal.
    void set_text(std::string_view text);

    RunFont font() const;
    // Sets every field of `font`: a set value is written, an unset one removes the setting.
    void set_font(const RunFont& font);

private:
    pugi::xml_node node_;
    XmlPart* part_;
};

} // namespace docx
