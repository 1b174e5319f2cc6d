#include "tool/tool_output.h"

#include <ostream>

#include "projects/project_store.h"

using nlohmann::ordered_json;

namespace tool {
namespace {

std::size_t variable_count(const ordered_json& record) {
    if (!record.is_object())
        return 0;
    const auto it = record.find("variables");
    return it != record.end() && it->is_object() ? it->size() : 0;
}

} // namespace

std::string list_text(const ordered_json& projects, const TemplateList& templates) {
    std::string text = "项目编号\t名称\t变量数\n";
    for (auto it = projects.begin(); it != projects.end(); ++it)
        text += it.key() + '\t' + record_text(*it, "name") + '\t' + std::to_string(variable_count(*it)) + '\n';
    text += "\n模板名称\t路径\n";
    for (const auto& [name, path] : templates)
        text += name + '\t' + path + '\n';
    return text;
}

std::string list_json(const ordered_json& projects, const TemplateList& templates) {
    ordered_json list = {{"projects", ordered_json::array()}, {"templates", ordered_json::array()}};
    for (auto it = projects.begin(); it != projects.end(); ++it)
        list["projects"].push_back(
            {{"id", it.key()}, {"name", record_text(*it, "name")}, {"variable_count", variable_count(*it)}});
    for (const auto& [name, path] : templates)
        list["templates"].push_back({{"name", name}, {"path", path}});
    return dump_store_json(list, -1) + '\n';
}

std::string document_json_line(const DocumentOutcome& outcome) {
    ordered_json line = {{"project", outcome.project}, {"template", outcome.template_name}, {"ok", outcome.ok}};
    line[outcome.ok ? "path" : "error"] = outcome.text;
    return dump_store_json(line, -1);
}

Progress::Progress(std::ostream& err, bool enabled, std::size_t total)
    : err_(err), enabled_(enabled && total > 0), total_(total) {
    draw();
}

void Progress::advance() {
    ++done_;
    draw();
}

void Progress::draw() {
    if (!enabled_)
        return;
    err_ << '\r' << done_ << '/' << total_ << "\x1b[K" << std::flush;
    shown_ = true;
}

void Progress::clear() {
    if (!shown_)
        return;
    err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
}

} // namespace tool
