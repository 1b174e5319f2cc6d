#include "generation/placeholder_replacer.h"

#include "common/unicode_text.h"

#include <cstdlib>
#include <optional>

namespace generation {
namespace {

// The size as written, when it is a number other than zero (or not a number at all, which is passed on as found).
bool nonzero_size(const std::optional<std::string>& size) {
    if (!size || size->empty())
        return false;
    char* end = nullptr;
    const double value = std::strtod(size->c_str(), &end);
    return end == size->c_str() || value != 0.0;
}

std::optional<std::string> nonempty(const std::optional<std::string>& name) {
    return name && !name->empty() ? name : std::nullopt;
}

// The first run's settings as the new run gets them: names and sizes only when they say something, bold, italic and
// underline exactly as read.
docx::RunFont font_for_new_run(const docx::RunFont& first) {
    docx::RunFont font;
    font.ascii = nonempty(first.ascii);
    font.h_ansi = nonempty(first.h_ansi);
    font.east_asia = nonempty(first.east_asia);
    font.complex_script = nonempty(first.complex_script);
    if (nonzero_size(first.size))
        font.size = first.size;
    if (nonzero_size(first.complex_size))
        font.complex_size = first.complex_size;
    font.bold = first.bold;
    font.italic = first.italic;
    font.underline = first.underline;
    return font;
}

// Non-overlapping occurrences of `name` in `text`, scanning from the left as replacement does.
std::size_t occurrences(std::string_view text, std::string_view name) {
    std::size_t n = 0;
    if (name.empty())
        return n;
    for (auto at = text.find(name); at != std::string_view::npos; at = text.find(name, at + name.size()))
        ++n;
    return n;
}

// After a run pass: a name the paragraph text holds more often than its runs did was split over runs or sat in a
// hyperlink, so the run pass could not reach it; it is stranded when it is still in the text.
void mark_stranded(const docx::Paragraph& paragraph, std::string_view before, const VariableMap& variables,
                   const ReplacementCounts& inside_runs, std::vector<bool>& stranded) {
    std::optional<std::string> after;
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const std::string& name = variables[i].first;
        if (name.empty() || occurrences(before, name) <= inside_runs[i])
            continue;
        if (!after)
            after = paragraph.text();
        if (after->find(name) != std::string::npos)
            stranded[i] = true;
    }
}

} // namespace

std::string replace_all(std::string_view text, std::string_view name, std::string_view value, std::size_t* count) {
    if (name.empty())
        return std::string(text);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, from)) {
        out.append(text, from, at - from);
        out.append(value);
        from = at + name.size();
        if (count)
            ++*count;
    }
    out.append(text, from, std::string_view::npos);
    return out;
}

std::string apply_variables(std::string text, const VariableMap& variables, ReplacementCounts* counts) {
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const auto& [name, value] = variables[i];
        if (!name.empty() && text.find(name) != std::string::npos)
            text = replace_all(text, name, value, counts ? &(*counts)[i] : nullptr);
    }
    return text;
}

bool contains_any_name(std::string_view text, const VariableMap& variables) {
    for (const auto& entry : variables)
        if (!entry.first.empty() && text.find(entry.first) != std::string_view::npos)
            return true;
    return false;
}

bool replace_placeholders_in_paragraph(docx::Paragraph& paragraph, const VariableMap& variables, bool cli_mode,
                                       std::ostream& out) {
    return replace_placeholders_in_paragraph(paragraph, paragraph.text(), variables, cli_mode, out);
}

bool replace_placeholders_in_paragraph(docx::Paragraph& paragraph, const std::string& paragraph_text,
                                       const VariableMap& variables, bool cli_mode, std::ostream& out,
                                       ReplacementCounts* counts, std::vector<bool>* stranded) {
    if (!contains_any_name(paragraph_text, variables))
        return false;

    bool replaced = false;
    // Occurrences of each name lying wholly inside one direct run, as the runs were before replacement.
    ReplacementCounts inside_runs(stranded ? variables.size() : 0, 0);
    std::vector<docx::Run> runs = paragraph.runs();
    for (docx::Run& run : runs) {
        std::string text = run.text();
        if (text.empty())
            continue;
        for (std::size_t i = 0; i < inside_runs.size(); ++i)
            inside_runs[i] += occurrences(text, variables[i].first);
        for (std::size_t i = 0; i < variables.size(); ++i) {
            const auto& [name, value] = variables[i];
            if (name.empty() || text.find(name) == std::string::npos)
                continue;
            if (!cli_mode)
                out << "在run中找到并替换: " << name << " -> " << value << '\n';
            text = replace_all(text, name, value, counts ? &(*counts)[i] : nullptr);
            run.set_text(text);
            // set_text drops characters XML cannot hold; later variables see the run as it now is.
            text = run.text();
            replaced = true;
        }
    }
    if (replaced) {
        if (stranded)
            mark_stranded(paragraph, paragraph_text, variables, inside_runs, *stranded);
        return true;
    }

    // No name lies wholly inside a direct run: it is split over runs or sits in a hyperlink.
    std::optional<docx::RunFont> first_font;
    if (!runs.empty())
        first_font = runs.front().font();
    // Counted aside first: an unchanged text means nothing was replaced.
    ReplacementCounts found(counts ? variables.size() : 0);
    const std::string new_text = apply_variables(paragraph_text, variables, counts ? &found : nullptr);
    if (new_text == paragraph_text)
        return false;
    for (std::size_t i = 0; i < found.size(); ++i)
        (*counts)[i] += found[i];
    if (!cli_mode)
        out << "在合并文本中找到并替换占位符，原始文本: '" << text::first_code_points(paragraph_text, 50) << "...' -> '"
            << text::first_code_points(new_text, 50) << "...'\n";
    paragraph.clear();
    docx::Run run = paragraph.append_run(new_text);
    if (first_font)
        run.set_font(font_for_new_run(*first_font));
    return true;
}

} // namespace generation
