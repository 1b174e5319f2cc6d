/*
 * Builds the settings page for the save folder, the wider fill and the file name rule, with the
 * core's DocumentGenerator holding the stored values. User actions go through run_guarded to a
 * method that hands the new value to the core and reports its Result, where `first` tells success
 * and `second` carries the text for a failure. update_ui runs the other way and copies the stored
 * values into the widgets. The preview depends on the text being typed, not on the stored rule, so
 * it changes before anything is saved.
 */
#include "gui/save_path_tab.h"

#include "gui/guarded.h"
#include "gui/qt_text.h"

#include <QCheckBox>
#include "generation/output_name_rule.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// init_ui must come first, since update_ui writes to the widgets it creates.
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
    // toggled also fires when code changes the box, which is why update_ui blocks the signal while
    // it sets the state.
    connect(extended_fill_check_, &QCheckBox::toggled, this,
            [this](bool on) { run_guarded(this, dialogs_, [this, on] { set_extended_fill(on); }); });
    column->addWidget(extended_fill_check_);
    auto* rule_group = new QGroupBox("文件名规则");
    auto* rule_layout = new QVBoxLayout(rule_group);
    auto* edit_row = new QHBoxLayout;
    name_rule_edit_ = new QLineEdit;
    name_rule_edit_->setObjectName("name_rule_edit");
    save_rule_button_ = new QPushButton("保存规则");
    save_rule_button_->setObjectName("save_rule_button");
    connect(save_rule_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { save_name_rule(); }); });
    // Fires for setText and for inserted fields as well as for typing, so the field buttons need
    // no preview call of their own.
    connect(name_rule_edit_, &QLineEdit::textChanged, this, [this] { update_preview(); });
    connect(name_rule_edit_, &QLineEdit::returnPressed, this,
            [this] { run_guarded(this, dialogs_, [this] { save_name_rule(); }); });
    edit_row->addWidget(name_rule_edit_, 1);
    edit_row->addWidget(save_rule_button_);
    rule_layout->addLayout(edit_row);
    auto* fields = new QGridLayout;
    int index = 0;
    for (const std::string& field : generation::output_name_fields()) {
        auto* button = new QPushButton(to_qt(field));
        button->setObjectName("field_button");
        // The field is captured by copy, because the click comes long after the loop variable is
        // gone.
        connect(button, &QPushButton::clicked, this, [this, field] {
            // The variable field comes without its name, the cursor where the name goes.
            const bool variable = field.rfind("{变量:", 0) == 0;
            // insert puts the text at the cursor and replaces a selection. For a variable field
            // the cursor then steps back over one character, the closing brace, so typing "A"
            // gives "{变量:A}".
            name_rule_edit_->insert(variable ? "{变量:}" : to_qt(field));
            if (variable)
                name_rule_edit_->cursorBackward(false);
            // The click moved the focus to the button; giving it back lets the user go on typing
            // at the cursor.
            name_rule_edit_->setFocus();
        });
        // Four buttons to a row: index 5 lands in row 1, column 1, both counted from zero.
        fields->addWidget(button, index / 4, index % 4);
        field_buttons_ << button;
        ++index;
    }
    rule_layout->addLayout(fields);
    name_preview_label_ = new QLabel;
    name_preview_label_->setObjectName("name_preview_label");
    // Project and variable names appear in this label; as plain text, a "<" in them is not taken
    // for markup.
    name_preview_label_->setTextFormat(Qt::PlainText);
    name_preview_label_->setWordWrap(true);
    rule_layout->addWidget(name_preview_label_);
    column->addWidget(rule_group);
    column->addStretch();
}

// Checks in order: an unknown field is named first, even with no projects; then a missing project
// or template gives a hint; only then is a name built. The later steps read the first project and
// first template, so both tables must have an entry by then.
void SavePathTab::update_preview() {
    const std::string rule = to_std(name_rule_edit_->text());
    if (auto field = generation::unknown_output_name_field(rule)) {
        name_preview_label_->setText(to_qt("文件名规则中有未知字段: " + *field));
        return;
    }
    const auto& projects = document_generator_.projects;
    const auto& templates = document_generator_.templates;
    if (projects.begin() == projects.end() || templates.empty()) {
        name_preview_label_->setText("预览: 添加项目和模板后显示");
        return;
    }
    // An empty edit previews the default rule, so the user sees a name and not a blank.
    const std::string in_force = rule.empty() ? generation::kDefaultOutputNameRule : rule;
    const generation::OutputName name =
        document_generator_.output_name_for(projects.begin().key(), templates.begin()->first, 1, in_force);
    QString text = "预览: " + to_qt(name.file_name);
    for (const std::string& variable : name.missing_variables)
        text += to_qt("\n⚠ 第一个项目没有变量 “" + variable + "”，文件名中该处为空");
    name_preview_label_->setText(text);
}

// The text goes to the core as typed, even when empty or when the preview complains; the core
// decides. On refusal the edit is left alone, so the user can correct the rule.
void SavePathTab::save_name_rule() {
    const Result result = document_generator_.set_output_name_rule(to_std(name_rule_edit_->text()));
    if (result.first)
        dialogs_.information(this, "成功", "文件名规则已保存");
    else
        dialogs_.warning(this, "错误", to_qt(result.second));
}

void SavePathTab::update_ui() {
    path_label_->setText(path_to_qt(document_generator_.save_path()));
    name_rule_edit_->setText(to_qt(document_generator_.output_name_rule()));
    // setText emits textChanged only when the text differs. With an unchanged rule the preview
    // would keep showing old projects or templates, hence the direct call.
    update_preview();
    const QSignalBlocker quiet(extended_fill_check_);
    extended_fill_check_->setChecked(document_generator_.extended_fill());
}

void SavePathTab::set_extended_fill(bool on) {
    // A call with the value already stored does nothing, so no save is made and no message
    // appears.
    if (on == document_generator_.extended_fill())
        return;
    const Result result = document_generator_.set_extended_fill(on);
    if (!result.first) {
        // Puts the box back to the core's value before the message opens; the blocked signal keeps
        // this from starting another save.
        update_ui();
        dialogs_.warning(this, "错误", to_qt(result.second));
    }
}

// Cancelling returns an empty path and changes nothing. After success the label is read again from
// the core and so shows the folder as stored, while the message shows it as chosen.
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
