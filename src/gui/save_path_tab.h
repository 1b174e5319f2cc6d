#pragma once

#include "app/document_generator.h"
#include "gui/dialog_seam.h"
#include "gui/fitted_label.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The first tab: shows the save folder and changes it through the folder chooser; edits the rule that names the
// generated files, with a preview.
class SavePathTab : public QWidget {
    Q_OBJECT
public:
    SavePathTab(app::DocumentGenerator& document_generator, DialogSeam& dialogs, QWidget* parent = nullptr);

    // Shows the current save folder exactly as stored.
    void update_ui();
    // The select button: choose a folder, store it through the core, report the outcome.
    void select_path();
    // The wider-fill check box: stores the setting at once; a failed save is reported and the box set back.
    void set_extended_fill(bool on);

    // The save button of the file name rule: stores it through the core, or says why not.
    void save_name_rule();

    FittedLabel* path_label() const { return path_label_; }
    QPushButton* select_button() const { return select_button_; }
    QCheckBox* extended_fill_check() const { return extended_fill_check_; }
    QLineEdit* name_rule_edit() const { return name_rule_edit_; }
    QLabel* name_preview_label() const { return name_preview_label_; }
    QPushButton* save_rule_button() const { return save_rule_button_; }
    // The buttons that insert a field at the cursor, in the order of the fields.
    const QList<QPushButton*>& field_buttons() const { return field_buttons_; }

private:
    void init_ui();
    void update_preview();

    app::DocumentGenerator& document_generator_;
    DialogSeam& dialogs_;
    FittedLabel* path_label_ = nullptr;
    QPushButton* select_button_ = nullptr;
    QCheckBox* extended_fill_check_ = nullptr;
    QLineEdit* name_rule_edit_ = nullptr;
    QLabel* name_preview_label_ = nullptr;
    QPushButton* save_rule_button_ = nullptr;
    QList<QPushButton*> field_buttons_;
};
