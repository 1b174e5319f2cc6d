/*
 * Builds a checklist with one tickable row for each template name and gives back the ticked names.
 * The ticks are held only in the list widget; chosen() reads them from there on demand, and the
 * same call decides whether OK is enabled.
 */
#include "gui/template_choice_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TemplateChoiceDialog::TemplateChoiceDialog(const QStringList& template_names, QWidget* parent) : QDialog(parent) {
    setWindowTitle("选择模板");
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel("填写表将包含所选模板中的占位符:"));
    template_list_ = new QListWidget;
    template_list_->setObjectName("template_choice_list");
    for (const QString& name : template_names) {
        auto* item = new QListWidgetItem(name, template_list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The box is drawn only once an item has a check state, so it is set explicitly.
        item->setCheckState(Qt::Unchecked);
    }
    column->addWidget(template_list_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_button_ = buttons->button(QDialogButtonBox::Ok);
    ok_button_->setObjectName("template_choice_ok_button");
    ok_button_->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the rows are filled, so their initial states do not trigger it. Unticking
    // the last ticked row turns OK off again.
    connect(template_list_, &QListWidget::itemChanged, this, [this] { ok_button_->setEnabled(!chosen().isEmpty()); });
    column->addWidget(buttons);
}

QStringList TemplateChoiceDialog::chosen() const {
    QStringList names;
    for (int row = 0; row < template_list_->count(); ++row)
        if (template_list_->item(row)->checkState() == Qt::Checked)
            names << template_list_->item(row)->text();
    return names;
}
