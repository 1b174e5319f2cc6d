#include "gui/save_path_tab.h"

#include "gui/guarded.h"
#include "gui/qt_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

SavePathTab::SavePathTab(app::DocumentGenerator& document_generator, DialogSeam& dialogs, QWidget* parent)
    : QWidget(parent), document_generator_(document_generator), dialogs_(dialogs) {
    init_ui();
    update_ui();
}

void SavePathTab::init_ui() {
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox("当前保存路径");
    auto* group_layout = new QVBoxLayout(group);
    path_label_ = new FittedLabel(FittedLabel::Wrap);
    path_label_->setObjectName("path_label");
    group_layout->addWidget(path_label_);
    column->addWidget(group);

    auto* row = new QHBoxLayout;
    select_button_ = new QPushButton("选择保存路径...");
    select_button_->setObjectName("select_button");
    connect(select_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { select_path(); }); });
    row->addWidget(select_button_);
    row->addStretch();
    column->addLayout(row);

    extended_fill_check_ = new QCheckBox("同时填写首页/偶数页页眉页脚、文本框、脚注和尾注、嵌套表格");
    extended_fill_check_->setObjectName("extended_fill_check");
    connect(extended_fill_check_, &QCheckBox::toggled, this,
            [this](bool on) { run_guarded(this, dialogs_, [this, on] { set_extended_fill(on); }); });
    column->addWidget(extended_fill_check_);
    column->addStretch();
}

void SavePathTab::update_ui() {
    path_label_->setText(path_to_qt(document_generator_.save_path()));
    const QSignalBlocker quiet(extended_fill_check_);
    extended_fill_check_->setChecked(document_generator_.extended_fill());
}

void SavePathTab::set_extended_fill(bool on) {
    if (on == document_generator_.extended_fill())
        return;
    const Result result = document_generator_.set_extended_fill(on);
    if (!result.first) {
        update_ui();
        dialogs_.warning(this, "错误", to_qt(result.second));
    }
}

void SavePathTab::select_path() {
    const QString path = dialogs_.existing_directory(this, "选择保存路径", path_to_qt(document_generator_.save_path()));
    if (path.isEmpty())
        return;
    const Result result = document_generator_.set_save_path(path_to_std(path), false);
    if (result.first) {
        update_ui();
        dialogs_.information(this, "成功", "保存路径已更新为:\n" + path);
    } else {
        dialogs_.warning(this, "错误", to_qt(result.second));
    }
}
