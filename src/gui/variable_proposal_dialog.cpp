/*
 * Builds a modal dialog from template proposals and lets the caller read back the ticked names.
 * The constructor copies what it shows into labels and table items and keeps no reference to the
 * proposals, so from then on the items in column 0 hold the whole selection state. checked_names
 * and set_checked both rely on the flags given to those items there. The buttons only accept or
 * reject; acting on the ticked names is left to the caller.
 */
#include "gui/variable_proposal_dialog.h"

#include "gui/qt_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList kColumns = {"变量名", "出现次数", "位置", "说明"};

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

// The remarks are independent and can combine: a name that is both known and unfilled gives
// "项目中已有；位于生成时不处理的位置".
QString proposal_remarks(const generation::ProposedName& name) {
    QStringList remarks;
    if (name.known)
        remarks << "项目中已有";
    if (name.unfilled)
        remarks << "位于生成时不处理的位置";
    if (name.split_look)
        remarks << "被拆分且格式不同，生成时无法按原格式替换";
    return remarks.join("；");
}

VariableProposalDialog::VariableProposalDialog(const generation::Proposals& proposals, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("从模板提取变量");
    setObjectName("variable_proposal_dialog");
    setModal(true);
    resize(720, 480);
    auto* column = new QVBoxLayout(this);

    QString summary;
    if (proposals.names.empty()) {
        summary = kNoProposals;
    } else {
        summary = QString("找到 %1 个带括号的变量名。勾选的变量名将添加到变量表末尾，值为空；保存前可以继续修改。")
                      .arg(proposals.names.size());
    }
    if (!proposals.failures.empty()) {
        QStringList failures;
        for (const std::string& f : proposals.failures)
            failures << to_qt(f);
        // Appended to either summary, so unreadable templates are listed even when no name was
        // found.
        summary += "\n无法读取的模板:\n" + failures.join("\n");
    }
    summary_label_ = new QLabel(summary);
    summary_label_->setObjectName("summary_label");
    // Template paths and error texts may contain characters such as "<"; plain text stops Qt from
    // guessing that the label is rich text.
    summary_label_->setTextFormat(Qt::PlainText);
    summary_label_->setWordWrap(true);
    column->addWidget(summary_label_);

    name_table_ = new QTableWidget(static_cast<int>(proposals.names.size()), kColumns.size());
    name_table_->setObjectName("name_table");
    name_table_->setHorizontalHeaderLabels(kColumns);
    name_table_->verticalHeader()->setVisible(false);
    name_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < name_table_->rowCount(); ++row) {
        // Sorting is never enabled on the table, so a row number is also the index into
        // proposals.names.
        const generation::ProposedName& name = proposals.names[static_cast<std::size_t>(row)];
        QStringList places;
        for (const std::string& p : name.places)
            places << to_qt(p);
        auto* first = cell(to_qt(name.name));
        if (name.known) {
            // Without ItemIsEnabled the name is greyed out, and with no check state set Qt draws
            // no box. The missing ItemIsUserCheckable flag is what excludes the row from
            // checked_names and set_checked.
            first->setFlags(Qt::ItemIsSelectable);
        } else {
            first->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            first->setCheckState(Qt::Checked);
        }
        name_table_->setItem(row, 0, first);
        auto* count = cell(QString::number(name.count));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        name_table_->setItem(row, 1, count);
        name_table_->setItem(row, 2, cell(places.join("、")));
        name_table_->setItem(row, 3, cell(proposal_remarks(name)));
    }
    // Has to follow the filling loop, because the widths are measured from the cell contents; the
    // remarks column then takes the width left over.
    name_table_->resizeColumnsToContents();
    name_table_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    name_table_->setVisible(!proposals.names.empty());
    column->addWidget(name_table_, 1);
    // A hidden table takes no space in the layout, so the stretch keeps the summary at the top and
    // the buttons at the bottom.
    if (proposals.names.empty())
        column->addStretch();

    auto* row = new QHBoxLayout;
    row->addStretch();
    add_button_ = new QPushButton("添加所选变量");
    add_button_->setObjectName("add_button");
    add_button_->setEnabled(!proposals.names.empty());
    cancel_button_ = new QPushButton(proposals.names.empty() ? "关闭" : "取消");
    cancel_button_->setObjectName("cancel_button");
    connect(add_button_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(add_button_);
    row->addWidget(cancel_button_);
    column->addLayout(row);
    (proposals.names.empty() ? cancel_button_ : add_button_)->setDefault(true);
}

QStringList VariableProposalDialog::checked_names() const {
    QStringList names;
    for (int row = 0; row < name_table_->rowCount(); ++row) {
        const QTableWidgetItem* item = name_table_->item(row, 0);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            names << item->text();
    }
    return names;
}

// Compares the whole text, case included, and stops at the first tickable match.
bool VariableProposalDialog::set_checked(const QString& name, bool checked) {
    for (int row = 0; row < name_table_->rowCount(); ++row) {
        QTableWidgetItem* item = name_table_->item(row, 0);
        if (item->text() != name || !(item->flags() & Qt::ItemIsUserCheckable))
            continue;
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        return true;
    }
    return false;
}

// The row must exist, since item() returns null outside the table.
QStringList VariableProposalDialog::row_texts(int row) const {
    QStringList texts;
    for (int c = 0; c < name_table_->columnCount(); ++c)
        texts << name_table_->item(row, c)->text();
    return texts;
}
