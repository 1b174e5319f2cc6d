#pragma once

#include "app/document_generator.h"
#include "generation/template_inspection.h"
#include "projects/project_table.h"
#include "template_library/template_folder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tool {

// The list command's text: a tab-separated table of the projects, an empty line, one of the templates.
std::string list_text(const projects::ProjectTable& projects, const template_library::TemplateList& templates);
// The list command's JSON object and a line break.
// The list command's JSON object and a line break: {"projects", "templates", "output_name_rule"}, the last being the
// file name rule in force.
std::string list_json(const projects::ProjectTable& projects, const template_library::TemplateList& templates,
                      const std::string& output_name_rule);

// The check command's text: the variables as a tab-separated table (a variable with no occurrence marked "未出现"),
// then the names in places generation does not fill and the texts that look like unfilled placeholders ("无" when
// there are none), then a summary line.
std::string check_text(const generation::InspectionReport& report);
// The check command's JSON object and a line break: {"project", "template", "variables", "not_visited",
// "leftovers"}.
std::string check_json(const std::string& project, const std::string& template_name,
                       const generation::InspectionReport& report);
// True when the report holds something that would go out unfilled: a name in a place generation does not fill, a
// name the replacement could not reach, or a text that looks like an unfilled placeholder. A variable the template
// does not use is normal: a project holds the variables of many templates.
bool has_findings(const generation::InspectionReport& report);

// The tidy command's text: the outcome line, then "未合并: {name}（{place}）: {reason}" for each split name left.
std::string tidy_text(const app::TemplateTidy& tidy);
// The tidy command's JSON object and a line break: {"template", "message", "new_template" (null when nothing was
// written), "joined": [{"name", "place", "part", "context"}...], "not_joined": [{... "reason"}...]}.
std::string tidy_json(const std::string& template_name, const app::TemplateTidy& tidy);

// What became of one document of a generate run; `text` is its path or the failure message.
struct DocumentOutcome {
    std::string project;
    std::string template_name;
    bool ok;
    std::string text;
    // With PDF copies: the PDF's path, or why there is none.
    std::optional<bool> pdf_ok;
    std::string pdf_text;
    // What the document still holds, as the window's "⚠" lines say it (without the mark).
    std::vector<std::string> warnings;
};
// One JSON object on one line (no line break): {"project", "template", "ok", "path" | "error"}, and with PDF copies
// "pdf" (its path) or "pdf_error" after "path", and "warnings" (a list of texts) when there are any.
std::string document_json_line(const DocumentOutcome& outcome);

// "done/total" on one terminal line, redrawn in place; draws nothing when the stream is not a terminal.
class Progress {
public:
    Progress(std::ostream& err, bool enabled, std::size_t total);
    // Counts one finished document and redraws.
    void advance();
    // Wipes the line, so that a message or the shell prompt starts on a clean line.
    void clear();
    // Shows `text` on the line instead of the count until the next clear.
    void note(const std::string& text);

private:
    void draw();
    std::ostream& err_;
    bool enabled_;
    bool shown_ = false;
    std::size_t done_ = 0;
    std::size_t total_;
};

} // namespace tool
