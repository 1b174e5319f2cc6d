#pragma once

#include "app/document_generator.h"
#include "scripted_dialogs.h"
#include "support/temp_dir.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class QListWidget;

// One project for a test table.
struct ProjectRow {
    std::string id;
    std::string name;
    nlohmann::ordered_json variables = nlohmann::ordered_json::object();
};

// A variable map holding `entries` in order.
nlohmann::ordered_json map_of(std::initializer_list<std::pair<const char*, const char*>> entries);

// Every widget test: a fresh application folder with config.json naming a save folder and a template folder inside
// the temporary folder, a core object reading it, and scripted dialogs.
class GuiTest : public ::testing::Test {
protected:
    GuiTest();

    // Writes projects.json with the given projects, in order.
    void write_projects(const std::vector<ProjectRow>& rows);
    // Creates template files in the template folder, in order.
    void write_templates(const std::vector<std::string>& names);
    // Writes projects id1.. named P1.. (without variables) and templates t1.docx.., each template a small file.
    void write_numbered(int project_count, int template_count);
    // Builds the core object from what is on disk.
    app::DocumentGenerator& make_generator();
    nlohmann::ordered_json read_projects_file() const;

    testing_support::TempDir dir;
    std::filesystem::path app_dir;
    std::filesystem::path save_dir;
    std::filesystem::path template_dir;
    std::istringstream in;
    std::ostringstream out;
    std::unique_ptr<app::DocumentGenerator> generator;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
};

// The texts of a list widget's items, top to bottom.
QStringList item_texts(const QListWidget* list);
// The texts of a list widget's items' data under Qt::UserRole.
QStringList item_ids(const QListWidget* list);
// The clock of every test: a fixed moment.
std::time_t fixed_time();
