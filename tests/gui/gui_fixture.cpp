/*
 * Implements the shared ground of the widget tests: a temporary application folder with its
 * settings, project table and templates, the core object reading them, and helpers that read lists
 * and files back. The constructor writes the settings, a test then writes projects and templates,
 * and make_generator comes last because it loads what is on disk.
 */
#include "gui_fixture.h"

#include "projects/project_store.h"

#include <QListWidget>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::write_text;

std::time_t fixed_time() {
    return 1700000000;
}

GuiTest::GuiTest() : app_dir(dir / "app"), save_dir(dir / "save"), template_dir(dir / "templates") {
    fs::create_directories(app_dir);
    fs::create_directories(save_dir);
    fs::create_directories(template_dir);
    ordered_json config = ordered_json::object();
    config["save_path"] = save_dir.string();
    config["template_dir"] = template_dir.string();
    write_text(app_dir / "config.json", config.dump(4));
}

void GuiTest::write_projects(const std::vector<ProjectRow>& rows) {
    ordered_json table = ordered_json::object();
    // The table is keyed by id and keeps the order of insertion, which is the order the lists
    // show. A repeated id would replace the earlier record.
    for (const auto& row : rows)
        table[row.id] = projects::make_project_record(row.id, row.name, "描述 " + row.name, "经理",
                                                      "2024-01-02 03:04:05", row.variables);
    write_text(app_dir / "projects.json", jsonstore::dump_store_json(table, 2));
}

void GuiTest::write_templates(const std::vector<std::string>& names) {
    for (const auto& name : names)
        write_text(template_dir / testing_support::utf8_path(name), "template " + name);
}

// Numbers start at 1. With zero projects an empty table is still written, replacing an earlier
// one, whereas templates from an earlier call stay.
void GuiTest::write_numbered(int project_count, int template_count) {
    std::vector<ProjectRow> rows;
    for (int i = 1; i <= project_count; ++i)
        rows.push_back({"id" + std::to_string(i), "P" + std::to_string(i)});
    write_projects(rows);
    for (int i = 1; i <= template_count; ++i)
        write_text(template_dir / ("t" + std::to_string(i) + ".docx"), "x");
}

app::DocumentGenerator& GuiTest::make_generator() {
    // A second call destroys the previous core object, so references to it must no longer be used.
    generator = std::make_unique<app::DocumentGenerator>(app_dir.string(), in, out, fixed_time);
    return *generator;
}

ordered_json GuiTest::read_projects_file() const {
    return ordered_json::parse(testing_support::read_text(app_dir / "projects.json"));
}

ordered_json map_of(std::initializer_list<std::pair<const char*, const char*>> entries) {
    ordered_json map = ordered_json::object();
    // A repeated name keeps its first position and takes the last value.
    for (const auto& [name, value] : entries)
        map[name] = value;
    return map;
}

QStringList item_texts(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

QStringList item_ids(const QListWidget* list) {
    QStringList ids;
    // An item without such data gives an empty string, so the rows still match those of
    // item_texts.
    for (int row = 0; row < list->count(); ++row)
        ids << list->item(row)->data(Qt::UserRole).toString();
    return ids;
}
