#include "projects/variable_rows.h"

#include "common/unicode_text.h"

namespace projects {

std::vector<VariableRow> parse_pasted_rows(const std::string& text) {
    const std::string whole = text::trim(text);
    std::vector<VariableRow> rows;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('\n', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string line = whole.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        std::string name = text::trim(line.substr(0, tab));
        if (name.empty())
            continue;
        rows.emplace_back(std::move(name), text::trim(line.substr(tab + 1)));
    }
    return rows;
}

nlohmann::ordered_json variables_from_rows(const std::vector<VariableRow>& rows) {
    nlohmann::ordered_json variables = nlohmann::ordered_json::object();
    for (const auto& [raw_name, raw_value] : rows) {
        std::string name = text::trim(raw_name);
        std::string value = text::trim(raw_value);
        if (!name.empty() && !value.empty())
            variables[name] = std::move(value);
    }
    return variables;
}

} // namespace projects
