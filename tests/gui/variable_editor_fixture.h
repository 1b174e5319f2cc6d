#pragma once

// A window over a test table with the project tab's variable editor at hand, and the helpers of the tests that edit
// variables.

#include "gui/main_window.h"
#include "gui/project_tab.h"
#include "gui/variable_editor.h"
#include "gui_fixture.h"

#include <QListWidget>
#include <QString>
#include <QTableWidget>

#include <memory>
#include <utility>
#include <vector>

// The rows of a variable table: name and value.
using VariableRows = std::vector<std::pair<QString, QString>>;

// The name and value of each row of `table`, top to bottom; "<none>" for a cell without an item.
inline VariableRows rows_of(const QTableWidget* table) {
    VariableRows rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* name = table->item(row, 0);
        const QTableWidgetItem* value = table->item(row, 1);
        rows.emplace_back(name ? name->text() : "<none>", value ? value->text() : "<none>");
    }
    return rows;
}

class VariableEditorFixture : public GuiTest {
protected:
    // Writes `projects` and opens the window over them; no project is chosen yet.
    void open_window(const std::vector<ProjectRow>& projects) {
        write_projects(projects);
        window = std::make_unique<MainWindow>(make_generator(), dialogs);
        tab = window->project_tab();
        editor = tab->variable_editor();
        table = editor->variable_table();
    }
    // Chooses the project in row `row` of the project list, as a click does.
    void load(int row) { tab->on_project_selected(tab->project_list()->item(row)); }

    std::unique_ptr<MainWindow> window;
    ProjectTab* tab = nullptr;
    VariableEditor* editor = nullptr;
    QTableWidget* table = nullptr;
};
