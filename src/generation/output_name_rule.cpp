/*
 * Turns a naming rule with fields in braces into a file name. The rule is scanned once from left
 * to right and its fields are filled; the whole text is then cleaned, trimmed and cut, so
 * characters brought in by values are treated like those of the rule. unknown_output_name_field
 * scans in the same way and uses the same field tests, so what it accepts is what make_output_name
 * fills.
 */
#include "generation/output_name_rule.h"

#include "common/clock.h"
#include "common/file_util.h"
#include "common/unicode_text.h"
#include "generation/output_files.h"

#include <unicode/uchar.h>

#include <cstdio>
#include <cstring>

namespace generation {
namespace {

// In bytes and including the extension, which leaves 195 for the stem, or 65 Chinese characters of
// three bytes each.
constexpr std::size_t kLongestName = 200;
constexpr std::string_view kExtension = ".docx";
constexpr std::string_view kVariablePrefix = "{变量:";

// The end (one past the "}") of the field that starts at `at`, braces inside counted, or npos.
std::size_t field_end(const std::string& rule, std::size_t at) {
    // `at` must stand on a "{". For "{变量:{a}}" the depth goes 1, 2, 1, 0, so the field ends at the
    // last brace and a variable name may contain braces itself.
    int depth = 0;
    for (std::size_t i = at; i < rule.size(); ++i) {
        if (rule[i] == '{')
            ++depth;
        else if (rule[i] == '}' && --depth == 0)
            return i + 1;
    }
    return std::string::npos;
}

bool is_simple_field(std::string_view field) {
    for (const char* known : {"{模板名}", "{项目编号}", "{项目名称}", "{项目经理}", "{日期}", "{时间}", "{序号}"})
        if (field == known)
            return true;
    return false;
}

bool is_variable_field(std::string_view field) {
    // The extra 1 is the closing brace, so "{变量:}" with an empty name is not a variable field,
    // while "{变量:a}" is.
    return field.size() > kVariablePrefix.size() + 1 && field.substr(0, kVariablePrefix.size()) == kVariablePrefix;
}

bool refused_in_file_names(UChar32 c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c < 0x80 && std::strchr("<>:\"/\\|?*", static_cast<char>(c)));
}

// Blanks and dots off both ends.
std::string strip_ends(std::string name) {
    // Repeats because removing dots can bare new blanks and the reverse: " . .a" becomes " .a",
    // then "a". Each round that changes something shortens the name, so the loop ends.
    for (;;) {
        std::string trimmed = text::trim(name);
        std::size_t begin = 0;
        std::size_t end = trimmed.size();
        while (begin < end && trimmed[begin] == '.')
            ++begin;
        while (end > begin && trimmed[end - 1] == '.')
            --end;
        trimmed = trimmed.substr(begin, end - begin);
        if (trimmed == name)
            return trimmed;
        name = std::move(trimmed);
    }
}

// At most `limit` bytes, never ending inside a character.
std::string cut_bytes(const std::string& name, std::size_t limit) {
    std::string out;
    text::for_each_code_point(name, [&](UChar32, std::string_view bytes) {
        // Stops before the first character that does not fit: with a limit of 4, two characters of
        // three bytes each leave only the first.
        if (out.size() + bytes.size() > limit)
            return false;
        out.append(bytes);
        return true;
    });
    return out;
}

// Expects a field that passed one of the two tests above, since whatever is not a simple field is
// cut as a variable field.
std::string field_value(std::string_view field, const OutputNameFields& fields, OutputName& name) {
    if (field == "{模板名}")
        return template_base_name(fields.template_name);
    if (field == "{项目编号}")
        return fields.project_id;
    if (field == "{项目名称}")
        return fields.project_name;
    if (field == "{项目经理}")
        return fields.manager;
    if (field == "{日期}")
        return timeutil::format_local_time(fields.now, "%Y%m%d");
    if (field == "{时间}")
        return timeutil::format_local_time(fields.now, "%H%M%S");
    if (field == "{序号}") {
        char number[16];
        // Three digits are a minimum, not a limit: 7 gives "007" and 1000 gives "1000".
        std::snprintf(number, sizeof number, "%03d", fields.sequence);
        return number;
    }
    const std::string variable(field.substr(kVariablePrefix.size(), field.size() - kVariablePrefix.size() - 1));
    // Without a map each variable counts as missing. A variable that exists with an empty value
    // does not; its place is just empty.
    if (fields.variables)
        for (const auto& entry : *fields.variables)
            if (entry.first == variable)
                return entry.second;
    name.missing_variables.push_back(variable);
    return {};
}

} // namespace

const char* const kDefaultOutputNameRule = "{模板名}_{日期}_{时间}";

const std::vector<std::string>& output_name_fields() {
    static const std::vector<std::string> fields = {"{模板名}", "{项目编号}", "{项目名称}", "{项目经理}",
                                                    "{日期}",   "{时间}",     "{序号}",     "{变量:名称}"};
    return fields;
}

std::optional<std::string> unknown_output_name_field(const std::string& rule) {
    for (std::size_t at = rule.find('{'); at != std::string::npos; at = rule.find('{', at)) {
        const std::size_t end = field_end(rule, at);
        // An unclosed brace makes the rest of the rule plain text, even a complete field after it,
        // as in "{a {日期}"; make_output_name treats it the same way.
        if (end == std::string::npos)
            return std::nullopt;
        const std::string field = rule.substr(at, end - at);
        if (!is_simple_field(field) && !is_variable_field(field))
            return field;
        at = end;
    }
    return std::nullopt;
}

OutputName make_output_name(const std::string& rule, const OutputNameFields& fields) {
    OutputName name;
    std::string filled;
    std::size_t at = 0;
    while (at < rule.size()) {
        const std::size_t open = rule.find('{', at);
        const std::size_t end = open == std::string::npos ? std::string::npos : field_end(rule, open);
        if (end == std::string::npos) {
            filled += rule.substr(at);
            break;
        }
        filled += rule.substr(at, open - at);
        const std::string_view field(rule.data() + open, end - open);
        // A filled value is appended and not scanned again, so a value that reads "{日期}" stays as
        // it is.
        if (is_simple_field(field) || is_variable_field(field))
            filled += field_value(field, fields, name);
        else
            filled += field;
        at = end;
    }

    std::string plain;
    text::for_each_code_point(filled, [&](UChar32 c, std::string_view bytes) {
        if (c < 0 || refused_in_file_names(c))
            plain += '_';
        else
            plain.append(bytes);
        return true;
    });
    // Stripping first keeps outer blanks from using up the byte limit; stripping again is needed
    // because the cut can leave a blank or dot at the end.
    std::string stem = strip_ends(cut_bytes(strip_ends(plain), kLongestName - kExtension.size()));
    // The comparison with the default rule stops the recursion after one step. The missing
    // variables are carried over because the default rule has no variable field and would report
    // none.
    if (stem.empty() && rule != kDefaultOutputNameRule) {
        OutputName fallback = make_output_name(kDefaultOutputNameRule, fields);
        fallback.missing_variables = std::move(name.missing_variables);
        return fallback;
    }
    if (stem.empty())
        stem = "_";
    name.file_name = stem + std::string(kExtension);
    return name;
}

} // namespace generation
