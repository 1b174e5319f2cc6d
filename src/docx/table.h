#pragma once

#include "docx/paragraph.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace docx {

class Table;

// A w:tc element.
class Cell {
public:
    Cell(pugi::xml_node node, XmlPart* part) : node_(node), part_(part) {}

    // The paragraphs that are direct children of the cell (nested tables are not entered).
    std::vector<Paragraph> paragraphs() const;
    // The tables that are direct children of the cell (tables nested in it), in document order.
    std::vector<Table> tables() const;
    pugi::xml_node node() const { return node_; }
    // A number that tells this cell from the others of its document while it is open; a merged cell that a row
    // repeats keeps one.
    std::size_t id() const { return node_.hash_value(); }

private:
    pugi::xml_node node_;
    XmlPart* part_;
};

// A w:tr element with its cells resolved against the table grid.
class Row {
public:
    // One cell per grid column the row covers, left to right: a cell spanning n columns comes n times, a cell that
    // continues a vertical merge comes as the cell where the merge begins, gridBefore and gridAfter give none.
    std::vector<Cell> cells() const;

private:
    friend class Table;
    struct Span {
        pugi::xml_node cell;
        std::size_t columns;
    };
    XmlPart* part_ = nullptr;
    std::vector<Span> spans_;
};

// A w:tbl element.
class Table {
public:
    Table(pugi::xml_node node, XmlPart* part) : node_(node), part_(part) {}

    // The rows that are direct children of the table, in order.
    std::vector<Row> rows() const;

private:
    pugi::xml_node node_;
    XmlPart* part_;
};

// Direct w:tbl children of `parent`, in document order.
std::vector<Table> child_tables(pugi::xml_node parent, XmlPart* part);

} // namespace docx
