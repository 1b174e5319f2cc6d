/*
 * Checks that docx::Table presents rows by grid column and not by w:tc element, so that merged
 * cells show up at each position they cover. Small helpers assemble the table XML, the part parses
 * it, and cell_texts flattens the rows into strings that can be compared at once. A last test
 * checks that repeated positions share one element and do not just hold equal text.
 */
#include "docx/table.h"

#include "docx/xml_literal.h"

#include <gtest/gtest.h>

namespace {

// The texts of a table's cells, row by row, "|" between cells.
std::vector<std::string> cell_texts(const docx::Table& table) {
    std::vector<std::string> rows;
    for (const auto& row : table.rows()) {
        std::string line;
        for (const auto& cell : row.cells()) {
            // The separator goes in only once the line holds text, so empty cells at the start of
            // a row leave no "|".
            if (!line.empty())
                line += "|";
            for (const auto& p : cell.paragraphs())
                line += p.text();
        }
        rows.push_back(line);
    }
    return rows;
}

// The number of w:gridCol elements sets how many columns a row can cover, which is the bound the
// oversized span is cut to.
std::string grid(int columns) {
    std::string out = "<w:tblGrid>";
    for (int i = 0; i < columns; ++i)
        out += "<w:gridCol w:w=\"1000\"/>";
    return out + "</w:tblGrid>";
}

// The properties are raw inner XML, so span and merge settings can be joined; without them no
// w:tcPr is written.
std::string cell(const std::string& text, const std::string& properties = "") {
    return "<w:tc>" + (properties.empty() ? "" : "<w:tcPr>" + properties + "</w:tcPr>") + "<w:p><w:r><w:t>" + text +
           "</w:t></w:r></w:p></w:tc>";
}

// A continued vertical merge is resolved by grid column, not by index in the row. In the
// gridBefore case the second row's only cell starts at column 1 after one skipped column, so it
// continues "b", not "a".
TEST(TableGrid, CellsFollowTheGrid) {
    const std::string span2 = "<w:gridSpan w:val=\"2\"/>";
    const std::string restart = "<w:vMerge w:val=\"restart\"/>";
    const std::string cont = "<w:vMerge/>";
    struct Case {
        const char* label;
        std::string xml;
        // One string for each row, with one text for each covered grid column: a span of 2
        // followed by "b" gives "a|a|b".
        std::vector<std::string> rows;
    } cases[] = {
        {"plain 2x2",
         "<w:tbl>" + grid(2) + "<w:tr>" + cell("a") + cell("b") + "</w:tr><w:tr>" + cell("c") + cell("d") +
             "</w:tr></w:tbl>",
         {"a|b", "c|d"}},
        {"horizontal merge repeats the cell",
         "<w:tbl>" + grid(3) + "<w:tr>" + cell("a", span2) + cell("b") + "</w:tr></w:tbl>",
         {"a|a|b"}},
        {"vertical merge continues as the first cell",
         "<w:tbl>" + grid(2) + "<w:tr>" + cell("a", restart) + cell("b") + "</w:tr><w:tr>" + cell("", cont) +
             cell("d") + "</w:tr><w:tr>" + cell("", "<w:vMerge w:val=\"continue\"/>") + cell("f") + "</w:tr></w:tbl>",
         {"a|b", "a|d", "a|f"}},
        {"merge over two columns and two rows",
         "<w:tbl>" + grid(3) + "<w:tr>" + cell("a", span2 + restart) + cell("b") + "</w:tr><w:tr>" +
             cell("", span2 + cont) + cell("d") + "</w:tr></w:tbl>",
         {"a|a|b", "a|a|d"}},
        {"gridBefore and gridAfter give no cell",
         "<w:tbl>" + grid(3) + "<w:tr>" + cell("a") + cell("b") + cell("c") +
             "</w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:gridAfter w:val=\"1\"/></w:trPr>" + cell("", cont) +
             "</w:tr></w:tbl>",
         {"a|b|c", "b"}},
        {"continuation without a start stays itself",
         "<w:tbl>" + grid(1) + "<w:tr>" + cell("x", cont) + "</w:tr></w:tbl>",
         {"x"}},
        {"span past the grid is cut to it",
         "<w:tbl>" + grid(2) + "<w:tr>" + cell("a", "<w:gridSpan w:val=\"999999999\"/>") + "</w:tr></w:tbl>",
         {"a|a"}},
        {"malformed span counts once",
         "<w:tbl>" + grid(2) + "<w:tr>" + cell("a", "<w:gridSpan w:val=\"x\"/>") + cell("b") + "</w:tr></w:tbl>",
         {"a|b"}},
        {"nested table is not entered",
         "<w:tbl>" + grid(1) + "<w:tr><w:tc><w:tbl>" + grid(1) + "<w:tr>" + cell("inner") +
             "</w:tr></w:tbl><w:p><w:r><w:t>outer</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
         {"outer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto part = fixture::literal(c.xml);
        EXPECT_EQ(cell_texts(docx::Table(part.root(), &part)), c.rows);
    }
}

TEST(TableGrid, MergedCellIsTheSameElement) {
    auto part =
        fixture::literal("<w:tbl>" + grid(2) + "<w:tr>" + cell("a", "<w:gridSpan w:val=\"2\"/>") + "</w:tr></w:tbl>");
    const auto cells = docx::Table(part.root(), &part).rows().at(0).cells();
    // Stops the test here if the span gave one cell, since both positions are indexed next.
    ASSERT_EQ(cells.size(), 2u);
    // An edit through either position must reach the same w:tc, so node and id have to match;
    // equal texts would not prove that.
    EXPECT_EQ(cells[0].node(), cells[1].node());
    EXPECT_EQ(cells[0].id(), cells[1].id());
}

} // namespace
