#include "gui/save_path_tab.h"

#include "gui/guarded.h"
#include "gui/qt_text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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
    column->addStretch();
}

void SavePathTab::update_ui() {
    path_label_->setText(path_to_qt(document_generator_.save_path()));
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
