#pragma once

#include "app/document_generator.h"
#include "gui/dialog_seam.h"
#include "gui/fitted_label.h"

#include <QWidget>

class QCheckBox;
class QPushButton;

// The first tab: shows the save folder and changes it through the folder chooser.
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

    FittedLabel* path_label() const { return path_label_; }
    QPushButton* select_button() const { return select_button_; }
    QCheckBox* extended_fill_check() const { return extended_fill_check_; }

private:
    void init_ui();

    app::DocumentGenerator& document_generator_;
    DialogSeam& dialogs_;
    FittedLabel* path_label_ = nullptr;
    QPushButton* select_button_ = nullptr;
    QCheckBox* extended_fill_check_ = nullptr;
};
