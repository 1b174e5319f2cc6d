#pragma once

#include "generation/template_inspection.h"

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

// The report of a template check: per variable how often generation would replace it and where, the names in
// places generation never fills, and the texts that still look like unfilled placeholders. Only shows; changes
// nothing.
class TemplateCheckDialog : public QDialog {
    Q_OBJECT
public:
    TemplateCheckDialog(const QString& template_name, const QString& project_name,
                        const generation::InspectionReport& report, QWidget* parent = nullptr);

    QTableWidget* variable_table() const { return variable_table_; }
    QListWidget* not_visited_list() const { return not_visited_list_; }
    QListWidget* leftover_list() const { return leftover_list_; }
    QLabel* summary_label() const { return summary_label_; }
    QLabel* help_label() const { return help_label_; }
    // Under the not-filled list, when the wider fill is off and would fill some of them; hidden otherwise.
    QLabel* extended_fill_note() const { return extended_fill_note_; }
    QPushButton* close_button() const { return close_button_; }
    // Shown only when some split name could be joined; pressing it closes the dialog with tidy_requested() true.
    QPushButton* tidy_button() const { return tidy_button_; }
    bool tidy_requested() const { return tidy_requested_; }

private:
    QTableWidget* variable_table_ = nullptr;
    QListWidget* not_visited_list_ = nullptr;
    QListWidget* leftover_list_ = nullptr;
    QLabel* summary_label_ = nullptr;
    QLabel* help_label_ = nullptr;
    QLabel* extended_fill_note_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QPushButton* tidy_button_ = nullptr;
    bool tidy_requested_ = false;
};

// The generation log's line for a check: "模板检查: 项目='{name}', 模板='{template}', 找到 {found}/{total} 个变量,
// {n} 处疑似未填写的占位符".
QString template_check_log_line(const QString& project_name, const QString& template_name,
                                const generation::InspectionReport& report);

// The text mark of a variable that the template holds but never receives, in its row's 合计 cell.
inline const char* const kNotFoundMark = "⚠ 0 未找到";
// The mark of a variable the template does not use at all: normal, since a project holds the variables of many
// templates.
inline const char* const kUnusedMark = "本模板未使用";
