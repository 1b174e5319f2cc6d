#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "template_library/template_folder.h"

namespace tool {

// The list command's text: a tab-separated table of the projects, an empty line, one of the templates.
std::string list_text(const nlohmann::ordered_json& projects, const TemplateList& templates);
// The list command's JSON object and a line break.
std::string list_json(const nlohmann::ordered_json& projects, const TemplateList& templates);

// What became of one document of a generate run; `text` is its path or the failure message.
struct DocumentOutcome {
    std::string project;
    std::string template_name;
    bool ok;
    std::string text;
};
// One JSON object on one line (no line break): {"project", "template", "ok", "path" | "error"}.
std::string document_json_line(const DocumentOutcome& outcome);

// "done/total" on one terminal line, redrawn in place; draws nothing when the stream is not a terminal.
class Progress {
public:
    Progress(std::ostream& err, bool enabled, std::size_t total);
    // Counts one finished document and redraws.
    void advance();
    // Wipes the line, so that a message or the shell prompt starts on a clean line.
    void clear();

private:
    void draw();
    std::ostream& err_;
    bool enabled_;
    bool shown_ = false;
    std::size_t done_ = 0;
    std::size_t total_;
};

} // namespace tool
