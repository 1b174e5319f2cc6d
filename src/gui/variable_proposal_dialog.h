#pragma once

#include "generation/template_names.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

// The names found in templates, proposed as variables: one row each with how often and where it occurs and what
// stands in its way; the user ticks the names to add. Names the project already has cannot be ticked.
class VariableProposalDialog : public QDialog {
    Q_OBJECT
public:
    explicit VariableProposalDialog(const generation::Proposals& proposals, QWidget* parent = nullptr);

    // The ticked names, top to bottom.
    QStringList checked_names() const;
    // Ticks or clears the row of `name`; false when there is no such row or it cannot be ticked.
    bool set_checked(const QString& name, bool checked);
    // The texts of a row: name, count, places, remarks.
    QStringList row_texts(int row) const;

    QTableWidget* name_table() const { return name_table_; }
    QLabel* summary_label() const { return summary_label_; }
    QPushButton* add_button() const { return add_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

private:
    QTableWidget* name_table_ = nullptr;
    QLabel* summary_label_ = nullptr;
    QPushButton* add_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

// The remarks on one proposed name: already in the project, where generation never fills, split with differing
// formatting; joined by "；", empty when there is nothing to say.
QString proposal_remarks(const generation::ProposedName& name);

// What the dialog says when the templates hold no bracketed name.
inline const char* const kNoProposals =
    "所选模板中没有找到带括号的变量名（如 {{名称}}、【名称】、${名称}）。变量名按字面匹配，"
    "模板中的任何文字都可以作为变量名，请在变量表中手动添加。";
