#pragma once

#include "projects/project_import.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The preview of a project-sheet import: the counts, then every change and every skipped row or cell with its
// reason, and the question whether to import. No is the default; closing the dialog counts as No.
class ImportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ImportPreviewDialog(const QString& file_name, const projects::ImportPlan& plan, QWidget* parent = nullptr);

    QLabel* summary_label() const { return summary_label_; }
    QPlainTextEdit* change_list() const { return change_list_; }
    QPushButton* yes_button() const { return yes_button_; }
    QPushButton* no_button() const { return no_button_; }

private:
    QLabel* summary_label_ = nullptr;
    QPlainTextEdit* change_list_ = nullptr;
    QPushButton* yes_button_ = nullptr;
    QPushButton* no_button_ = nullptr;
};
