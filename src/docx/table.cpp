/*
 * Finds the tables below a node and resolves their rows against the column grid. Table::rows()
 * goes top down, tracking the grid column of each cell and looking up vertical merges in the row
 * before; it stores compact spans, which Row::cells() expands to one Cell per column. Repeated
 * cells wrap the same node and so share an id.
 */
#include "docx/table.h"

#include <cstdlib>
#include <map>

namespace docx {
namespace {

// A w:val count such as gridSpan or gridBefore; missing or malformed values give `fallback`.
std::size_t count_value(const WordNames& w, pugi::xml_node node, std::size_t fallback) {
    const char* text = w.attribute(node, "val").value();
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // A missing attribute reads as "", where strtoull consumes nothing; "3x" fails on the
    // character left over.
    if (!node || end == text || *end != '\0')
        return fallback;
    return static_cast<std::size_t>(value);
}

} // namespace

std::vector<Table> child_tables(pugi::xml_node parent, XmlPart* part) {
    return word_children<Table>(parent, part, "tbl");
}

std::vector<Paragraph> Cell::paragraphs() const {
    return child_paragraphs(node_, part_);
}

std::vector<Table> Cell::tables() const {
    return child_tables(node_, part_);
}

std::vector<Cell> Row::cells() const {
    std::vector<Cell> out;
    for (const Span& span : spans_)
        out.insert(out.end(), span.columns, Cell(span.cell, part_));
    return out;
}

std::vector<Row> Table::rows() const {
    const WordNames& w = part_->names();
    std::size_t grid_columns = 0;
    for (pugi::xml_node c = w.child(node_, "tblGrid").first_child(); c; c = c.next_sibling())
        if (w.is(c, "gridCol"))
            ++grid_columns;

    std::vector<Row> rows;
    std::map<std::size_t, pugi::xml_node> above; // grid column -> cell the previous row resolved there
    for (pugi::xml_node tr = node_.first_child(); tr; tr = tr.next_sibling()) {
        if (!w.is(tr, "tr"))
            continue;
        Row row;
        row.part_ = part_;
        std::map<std::size_t, pugi::xml_node> here;
        std::size_t column = count_value(w, w.child(w.child(tr, "trPr"), "gridBefore"), 0);
        for (pugi::xml_node tc = tr.first_child(); tc; tc = tc.next_sibling()) {
            if (!w.is(tc, "tc"))
                continue;
            const pugi::xml_node properties = w.child(tc, "tcPr");
            std::size_t span = count_value(w, w.child(properties, "gridSpan"), 1);
            // A cell cannot cover more columns than the grid has left; this also keeps a hostile span finite.
            const std::size_t room = grid_columns > column ? grid_columns - column : 1;
            // In a grid of 4, a gridSpan of 5 at column 1 becomes 3. A gridSpan of 0 becomes 1, so
            // the column always advances.
            span = std::max<std::size_t>(1, std::min(span, room));

            pugi::xml_node resolved = tc;
            if (const pugi::xml_node merge = w.child(properties, "vMerge")) {
                const std::string_view value = w.attribute(merge, "val").value();
                // The match is by starting column; a continuing cell with none starting there
                // above stands for itself.
                const auto start = above.find(column);
                if (value != "restart" && start != above.end())
                    resolved = start->second;
            }
            row.spans_.push_back({resolved, span});
            // Storing the resolved cell, not `tc`, lets a third merged row still reach the first.
            here[column] = resolved;
            column += span;
        }
        above = std::move(here);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace docx
