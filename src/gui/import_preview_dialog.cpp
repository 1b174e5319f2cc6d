/*
 * Lays out an already computed import plan as a summary, a read-only list of lines and a Yes/No
 * question. The plan is only read while the dialog is built, and nothing is imported here: the
 * answer is just the dialog's result code, so applying the plan is left to the caller.
 */
#include "gui/import_preview_dialog.h"

#include "gui/qt_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ImportPreviewDialog::ImportPreviewDialog(const QString& file_name, const projects::ImportPlan& plan, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("导入项目表");
    setObjectName("import_preview_dialog");
    auto* column = new QVBoxLayout(this);
    auto* file_label = new QLabel("文件: " + file_name);
    // QLabel guesses the format by default, so a file name that looks like markup would be
    // rendered instead of shown.
    file_label->setTextFormat(Qt::PlainText);
    file_label->setWordWrap(true);
    column->addWidget(file_label);
    summary_label_ = new QLabel(to_qt(projects::import_summary(plan)));
    summary_label_->setObjectName("import_summary_label");
    summary_label_->setTextFormat(Qt::PlainText);
    summary_label_->setWordWrap(true);
    column->addWidget(summary_label_);

    change_list_ = new QPlainTextEdit;
    change_list_->setObjectName("import_change_list");
    change_list_->setReadOnly(true);
    // One plan line stays one row; a long one scrolls sideways.
    change_list_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const std::string& line : projects::import_lines(plan))
        lines << to_qt(line);
    change_list_->setPlainText(lines.join('\n'));
    column->addWidget(change_list_, 1);

    column->addWidget(new QLabel("是否导入？"));
    auto* buttons = new QDialogButtonBox;
    yes_button_ = buttons->addButton(QDialogButtonBox::Yes);
    yes_button_->setObjectName("import_yes_button");
    no_button_ = buttons->addButton(QDialogButtonBox::No);
    no_button_->setObjectName("import_no_button");
    // Importing changes the table, so Enter must not do it by accident.
    yes_button_->setAutoDefault(false);
    no_button_->setDefault(true);
    // Space presses the focused button, so the focus starts on No as well.
    no_button_->setFocus();
    connect(yes_button_, &QPushButton::clicked, this, &QDialog::accept);
    connect(no_button_, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(640, 420);
}
