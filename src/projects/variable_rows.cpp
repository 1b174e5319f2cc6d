/*
 * Turns pasted table text into name and value rows, and rows into the JSON map a project stores.
 * parse_pasted_rows walks the text once with a single position, asking quoted_cell at each cell
 * that opens with a quotation mark and otherwise cutting at the next tab or line feed.
 */
#include "projects/variable_rows.h"

#include "common/unicode_text.h"

#include <algorithm>
#include <optional>

namespace projects {

namespace {

// The quoted cell starting at `at` (a quotation mark) when it holds a line break and is well formed; its end is put
// in `end` (just past the closing mark).
std::optional<std::string> quoted_cell(const std::string& text, std::size_t at, std::size_t& end) {
    std::string cell;
    std::size_t i = at + 1;
    for (;;) {
        // The text ended before a closing mark, so the opening mark was ordinary text and the
        // caller rereads the cell literally.
        if (i >= text.size())
            return std::nullopt;
        if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                i += 2;
                continue;
            }
            break;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        cell += text[i++];
    }
    const std::size_t after = i + 1;
    const bool closes = after == text.size() || text[after] == '\t' || text[after] == '\n' ||
                        (text[after] == '\r' && (after + 1 == text.size() || text[after + 1] == '\n'));
    // A quoted cell without a line feed is refused too: "abc" on one line keeps its quotation
    // marks as part of the value.
    if (!closes || cell.find('\n') == std::string::npos)
        return std::nullopt;
    end = after;
    return cell;
}

} // namespace

std::vector<VariableRow> parse_pasted_rows(const std::string& text) {
    const std::string whole = text::trim(text);
    std::vector<VariableRow> rows;
    std::size_t at = 0;
    while (at <= whole.size()) {
        // One line: cells up to the line feed that no quoted cell holds.
        std::vector<std::string> cells;
        for (;;) {
            std::size_t end = 0;
            std::optional<std::string> quoted;
            if (at < whole.size() && whole[at] == '"')
                quoted = quoted_cell(whole, at, end);
            if (quoted) {
                cells.push_back(std::move(*quoted));
                at = end;
                // quoted_cell accepts a carriage return here only before a line feed or at the
                // end, so skipping it lands on the line's real end.
                if (at < whole.size() && whole[at] == '\r')
                    ++at;
            } else {
                // The last cell has no separator after it; the search then gives npos, which min
                // cuts back to the text's length.
                const std::size_t stop = std::min(whole.find_first_of("\t\n", at), whole.size());
                cells.push_back(whole.substr(at, stop - at));
                at = stop;
            }
            if (at < whole.size() && whole[at] == '\t') {
                ++at;
                continue;
            }
            ++at; // past the line feed, or past the end
            break;
        }
        if (cells.size() < 2)
            continue;
        std::string name = text::trim(cells[0]);
        if (name.empty())
            continue;
        std::string value = cells[1];
        // Tabs after the first belong to the value, so the cells n, a, b give the name n and the
        // value a, tab, b.
        for (std::size_t i = 2; i < cells.size(); ++i)
            value += '\t' + cells[i];
        rows.emplace_back(std::move(name), text::trim(value));
    }
    return rows;
}

nlohmann::ordered_json variables_from_rows(const std::vector<VariableRow>& rows) {
    nlohmann::ordered_json variables = nlohmann::ordered_json::object();
    for (const auto& [raw_name, raw_value] : rows) {
        std::string name = text::trim(raw_name);
        std::string value = text::trim(raw_value);
        // Rows (a, 1), (b, 2), (a, 3) give a: 3, b: 2. A later row (a, empty) is skipped and does
        // not clear the 3.
        if (!name.empty() && !value.empty())
            variables[name] = std::move(value);
    }
    return variables;
}

} // namespace projects
