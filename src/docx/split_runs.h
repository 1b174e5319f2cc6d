#pragma once

#include "docx/document.h"
#include "docx/paragraph.h"

#include <cstddef>
#include <string>
#include <vector>

namespace docx {

// A paragraph of any story of a document, with where it sits.
struct StoryParagraph {
    Paragraph paragraph;
    std::string part;      // the package part, e.g. "word/footnotes.xml"
    std::string kind;      // "document" for the main part, else the story link's kind ("header", "footnotes" ...)
    bool textbox = false;  // inside a text box or shape
    bool fallback = false; // inside the copy a word processor shows in place of another (mc:Fallback)
    int table_depth = 0;   // number of tables around it
};

// Every paragraph of the main part and of every text-holding part it links to (headers and footers of every kind,
// footnotes, endnotes, comments, glossary), text boxes and nested tables included, each part once, in document
// order. A linked part that cannot be read is left out. Throws DocxError for the main part only.
std::vector<StoryParagraph> story_paragraphs(Document& document);

// What stands in the way of joining a stretch of text that lies over several runs into one run.
enum class RunJoin {
    single_run,         // the stretch lies within one run: nothing to join
    joinable,           // equal visible formatting, only invisible markers between
    visible_difference, // a piece differs visibly (bold, colour, size, style ...)
    field,              // a field (its code or a field element) lies between or around the pieces
    hyperlink,          // a hyperlink boundary lies between the pieces
    other,              // tracked changes, comments, pictures, symbols or other content between or inside the pieces
};

// The text of a paragraph as its runs hold it: every run below the paragraph in reading order (inside hyperlinks,
// fields, content controls and the like too, not inside nested paragraphs or deleted text), and which bytes of
// the text each run holds. Run properties are compared without the ones that do not show: rsid attributes,
// w:lang, w:noProof and the w:hint of w:rFonts.
class RunLayout {
public:
    explicit RunLayout(Paragraph paragraph);

    const std::string& text() const { return text_; }
    // What joining the bytes [begin, end) of text() into one run would meet.
    RunJoin check(std::size_t begin, std::size_t end) const;
    // Joins the pieces of [begin, end) into the first run, keeping its properties, when check() says joinable; the
    // text stays the same, only where the runs break changes. Returns what check() said.
    RunJoin join(std::size_t begin, std::size_t end);

private:
    struct Span {
        pugi::xml_node run;
        std::size_t begin;
        std::size_t end;
    };
    void read();

    Paragraph paragraph_;
    XmlPart* part_;
    std::string text_;
    std::vector<Span> spans_; // runs holding text, in reading order
};

} // namespace docx
