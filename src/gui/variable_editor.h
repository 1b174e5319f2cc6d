#pragma once

#include "gui/dialog_seam.h"

#include <QGroupBox>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

class QPushButton;
class QTableWidget;

namespace app {
class DocumentGenerator;
}

// The "项目变量" group of the project tab: one project's variable map as an editable two-column table. Edits stay in
// the table until "保存变量" stores the whole table as the project's map. When carrying the changes over to the other
// projects would overwrite or remove values they hold, a question comes first: save this project only, carry them
// over, or cancel.
class VariableEditor : public QGroupBox {
    Q_OBJECT
public:
    // `saved` runs after a successful save, so the tab around the editor can show the new state.
    VariableEditor(QWidget& parent, app::DocumentGenerator& core, DialogSeam& dialogs, std::function<void()> saved);

    // No rows, no project.
    void clear();
    // Loads the rows of a variable map, in map order, for the given project.
    void set_variables(const nlohmann::ordered_json& variables, const std::string& project_id);
    // Appends a row holding the two texts; the current cell stays where it was.
    void add_row(const QString& key = QString(), const QString& value = QString());

    void add_variable();
    void insert_above();
    void insert_below();
    void move_up();
    void move_down();
    // Removes every row that holds a selected cell, without asking.
    void remove_variable();
    // Imports tab-separated rows from the clipboard: name before the first tab, the rest of the line as value.
    void paste_table_data();
    // Asks for templates, lists the bracketed names they hold and appends the ticked ones as rows with empty values.
    void propose_from_templates();
    // The same after the templates were chosen; the dialog goes through the dialog seam.
    void propose_from(const QStringList& template_paths);
    void save_variables();
    // Reloads the table from the project table in memory, dropping unsaved edits.
    void refresh_variables();
    // After the table in memory was replaced (refresh, import): shows the project's current values, or clears when
    // the project is gone. Unsaved edits are dropped only when the user agrees; nothing happens when the project's
    // values did not change.
    void reload_from_table();
    // True when the rows would save a map other than the one last loaded or saved.
    bool has_unsaved_edits() const;

    const std::optional<std::string>& project_id() const { return project_id_; }
    QTableWidget* variable_table() const { return variable_table_; }

protected:
    // Tab on the table's last cell (Shift+Tab on its first) goes on to the buttons instead of going round the table.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_ui();
    // Inserts an empty row at `row`, makes its name cell current and opens it for typing.
    void insert_row_for_typing(int row);
    // Exchanges rows `row` and `row + 1`, each keeping its own items.
    void swap_rows(int row);
    void import_text(const std::string& clipboard_text);
    // The map the rows save as.
    nlohmann::ordered_json rows_map() const;
    // Shows a message in the main window's status bar for 3000 ms.
    void _update_status(const QString& message);

    app::DocumentGenerator& core_;
    DialogSeam& dialogs_;
    std::function<void()> saved_;
    std::optional<std::string> project_id_;
    // The project's map as last loaded or saved, and the map its rows saved as then.
    nlohmann::ordered_json loaded_ = nlohmann::ordered_json::object();
    nlohmann::ordered_json loaded_rows_ = nlohmann::ordered_json::object();
    QTableWidget* variable_table_ = nullptr;
    QPushButton* first_button_ = nullptr;
};
