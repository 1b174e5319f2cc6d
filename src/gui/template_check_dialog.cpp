/*
 * Turns an inspection report into a dialog, built once in the constructor from top to bottom:
 * summary, variable table, two lists, help text and buttons. The texts are copied into the
 * widgets, so the report is not needed after construction. Each table row combines a variable's
 * counts with the report's lists of names left behind to tell a missing variable from an unused
 * one. Both buttons close the dialog as accepted, and only a flag tells them apart. A separate
 * function writes the same totals as one log line.
 */
#include "gui/template_check_dialog.h"

#include "gui/qt_text.h"

#include <QBrush>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order is tied to the column numbers in the constructor: 0 is the name, 1 the value that
// stretches, 2 to 6 the five counts. A new column means changing those numbers too.
const QStringList kColumns = {"变量名", "值", "正文", "表格", "页眉", "页脚", "合计"};
// Pale red behind a variable the template holds but that is never replaced; the 合计 cell also says so in words.
const QColor kMissing(255, 214, 214);
// Grey text for a variable the template does not use.
const QColor kUnused(128, 128, 128);

// The list becomes a child of its group box, and the constructor later reaches the box's layout
// through the list's parent to add a note below it. Wrapping the list in another widget would
// break that.
QListWidget* list_in_group(QVBoxLayout* column, const QString& title, const QString& object_name) {
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout(group);
    auto* list = new QListWidget;
    list->setObjectName(object_name);
    list->setWordWrap(true);
    layout->addWidget(list);
    column->addWidget(group, 1);
    return list;
}

// An empty result gets one line saying so. The item count is therefore 1 both for no findings and
// for a single finding.
void add_or_none(QListWidget* list, const QStringList& lines) {
    if (lines.isEmpty())
        list->addItem("无");
    else
        list->addItems(lines);
}

// The flags leave out editing but keep selection, so a user can still select cells. The caller
// hands the item to the table, which then owns it.
QTableWidgetItem* cell(const QString& text, bool number) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

// With 3 of 5 variables found and 2 leftovers, the line ends in "找到 3/5 个变量, 2 处疑似未填写的占位符".
QString template_check_log_line(const QString& project_name, const QString& template_name,
                                const generation::InspectionReport& report) {
    return "模板检查: 项目='" + project_name + "', 模板='" + template_name + "', 找到 " +
           QString::number(report.found()) + "/" + QString::number(report.variables.size()) + " 个变量, " +
           QString::number(report.leftovers.size()) + " 处疑似未填写的占位符";
}

TemplateCheckDialog::TemplateCheckDialog(const QString& template_name, const QString& project_name,
                                         const generation::InspectionReport& report, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("模板检查 - " + template_name);
    setObjectName("template_check_dialog");
    setModal(true);
    resize(820, 640);
    auto* column = new QVBoxLayout(this);

    QString summary = "项目: " + project_name + "　找到 " + QString::number(report.found()) + "/" +
                      QString::number(report.variables.size()) + " 个变量";
    if (report.copies_template)
        summary += "\n项目没有变量：生成时将原样复制模板，不替换任何内容";
    QStringList left;
    for (const std::string& name : report.names_left)
        left << to_qt(name);
    if (!left.isEmpty())
        summary += "\n生成后仍留在文中的变量名: " + left.join("、");
    // Several breaks of one name in places with the same label give one entry; the same name under
    // another label is listed again.
    QStringList stretched;
    for (const generation::JustifiedBreak& b : report.justified_breaks) {
        const QString entry = QString("%1（%2）").arg(to_qt(b.name), generation::label(b.place));
        if (!stretched.contains(entry))
            stretched << entry;
    }
    if (!stretched.isEmpty())
        summary += QString("\n⚠ ") + generation::kJustifiedBreakWarning + ": " + stretched.join("、");
    summary_label_ = new QLabel(summary);
    summary_label_->setObjectName("summary_label");
    // Names from the project and the template go into this text, and plain text keeps any markup
    // characters in them visible.
    summary_label_->setTextFormat(Qt::PlainText);
    summary_label_->setWordWrap(true);
    column->addWidget(summary_label_);

    variable_table_ = new QTableWidget(static_cast<int>(report.variables.size()), kColumns.size());
    variable_table_->setObjectName("variable_table");
    variable_table_->setHorizontalHeaderLabels(kColumns);
    variable_table_->verticalHeader()->setVisible(false);
    variable_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    variable_table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int row = 0; row < variable_table_->rowCount(); ++row) {
        const generation::VariableUse& v = report.variables[static_cast<std::size_t>(row)];
        // A name counts as held by the template when it is left in the text after generation or
        // sits in a place generation does not visit.
        const bool held = std::find(report.names_left.begin(), report.names_left.end(), v.name) !=
                              report.names_left.end() ||
                          std::any_of(report.not_visited.begin(), report.not_visited.end(),
                                      [&](const generation::UnvisitedName& n) { return n.name == v.name; });
        // Only a total of zero makes a row special. Total 0 and held is missing, total 0 and not
        // held is unused; total 3 is an ordinary row even if the name also stands in an unvisited
        // footnote.
        const bool missing = v.total == 0 && held;
        const bool unused = v.total == 0 && !held;
        // The four place counts are always numbers; only the last cell swaps its total for a mark,
        // so the state can be read without the colour.
        const QString counts[] = {QString::number(v.body), QString::number(v.tables), QString::number(v.headers),
                                  QString::number(v.footers),
                                  missing  ? QString(kNotFoundMark)
                                  : unused ? QString(kUnusedMark)
                                           : QString::number(v.total)};
        variable_table_->setItem(row, 0, cell(to_qt(v.name), false));
        variable_table_->setItem(row, 1, cell(to_qt(v.value), false));
        for (int i = 0; i < 5; ++i)
            variable_table_->setItem(row, 2 + i, cell(counts[i], true));
        // Colouring comes after all seven cells are set, since item() returns null for a cell that
        // has no item.
        for (int c = 0; c < kColumns.size(); ++c) {
            if (missing)
                variable_table_->item(row, c)->setBackground(QBrush(kMissing));
            if (unused)
                variable_table_->item(row, c)->setForeground(QBrush(kUnused));
        }
    }
    // Sizes the columns to their contents; the value column, set to stretch, takes the remaining
    // width.
    variable_table_->resizeColumnsToContents();
    variable_table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Room for up to eight rows without scrolling; the lists below take what is left.
    const int shown_rows = std::min(std::max(variable_table_->rowCount(), 1), 8);
    const int table_height = variable_table_->horizontalHeader()->sizeHint().height() +
                             shown_rows * variable_table_->verticalHeader()->defaultSectionSize() +
                             2 * variable_table_->frameWidth();
    variable_table_->setMinimumHeight(table_height);
    // When every row fits, the maximum equals the minimum and the table's height is fixed, leaving
    // spare room to the lists. With 20 rows there is no maximum, so the table can grow beyond
    // eight rows.
    if (variable_table_->rowCount() <= shown_rows)
        variable_table_->setMaximumHeight(table_height);
    column->addWidget(variable_table_, 3);

    // One line per paragraph: a footnote holding two names is listed once, with both.
    QStringList not_visited;
    // Merges only neighbouring entries with the same part, paragraph and place, so it counts on
    // the report keeping them together. Entries A, B, A of one footnote give one line "A、B" with
    // the context of the first, and i moves on by 3. The inner loop always accepts its starting
    // entry, so the outer one cannot stall.
    for (std::size_t i = 0; i < report.not_visited.size();) {
        const generation::UnvisitedName& first = report.not_visited[i];
        QStringList names;
        std::size_t j = i;
        for (; j < report.not_visited.size() && report.not_visited[j].part == first.part &&
               report.not_visited[j].paragraph == first.paragraph && report.not_visited[j].place == first.place;
             ++j)
            if (!names.contains(to_qt(report.not_visited[j].name)))
                names << to_qt(report.not_visited[j].name);
        // Passing all texts in one arg call fills the places in a single pass; with chained calls,
        // a "%2" inside the document's own text would be taken for a place to fill.
        not_visited << QString("%1: %2 … %3 …").arg(generation::label(first.place), names.join("、"), to_qt(first.context));
        i = j;
    }
    not_visited_list_ = list_in_group(column, "不会被替换的位置", "not_visited_list");
    add_or_none(not_visited_list_, not_visited);
    // The added ending makes the label's text non-empty in every case, so visibility is decided
    // from the note itself.
    extended_fill_note_ = new QLabel(to_qt(generation::extended_fill_note(report)) + "（“设置保存路径”页）");
    extended_fill_note_->setObjectName("extended_fill_note");
    extended_fill_note_->setTextFormat(Qt::PlainText);
    extended_fill_note_->setWordWrap(true);
    extended_fill_note_->setVisible(!generation::extended_fill_note(report).empty());
    not_visited_list_->parentWidget()->layout()->addWidget(extended_fill_note_);

    QStringList leftovers;
    for (const auto& l : report.leftovers)
        leftovers << QString("%1: %2 … %3 …").arg(generation::label(l.place), to_qt(l.text), to_qt(l.context));
    leftover_list_ = list_in_group(column, "疑似未填写的占位符", "leftover_list");
    add_or_none(leftover_list_, leftovers);

    // The wording follows the setting the report was made with: with the wider fill on, text
    // boxes, footnotes and special headers are no longer named as skipped places.
    const QString not_filled = report.extended_fill ? "位于批注、内容控件等生成时不处理的地方"
                                                    : "位于文本框、脚注、尾注、批注、首页或偶数页的页眉页脚等生成时"
                                                      "不处理的地方";
    help_label_ = new QLabel("灰色标“本模板未使用”的变量不在这个模板中，这是正常的；模板中有却一处也替换不了的变量为红色底色并标"
                             "“未找到”。“不会被替换的位置”里的变量名" +
                             not_filled +
                             "，会原样留在文档中。"
                             "“疑似未填写的占位符”按括号形式查找，表格中的 JSON 示例等本来就带括号的文字也会列出，"
                             "请逐条确认。");
    help_label_->setObjectName("help_label");
    help_label_->setWordWrap(true);
    column->addWidget(help_label_);

    auto* row = new QHBoxLayout;
    tidy_button_ = new QPushButton("整理模板...");
    tidy_button_->setObjectName("tidy_button");
    tidy_button_->setToolTip("模板中有被 Word 拆分的变量名：合并后另存为新模板");
    tidy_button_->setVisible(report.has_joinable_split());
    // The flag is set before accept() ends the dialog. The close button accepts too, so the result
    // code says nothing about tidying and the caller has to ask tidy_requested().
    connect(tidy_button_, &QPushButton::clicked, this, [this] {
        tidy_requested_ = true;
        accept();
    });
    row->addWidget(tidy_button_);
    row->addStretch();
    close_button_ = new QPushButton("关闭");
    close_button_->setObjectName("close_button");
    // As the default button with the initial focus, closing is what Enter does, and tidying takes
    // a deliberate press.
    close_button_->setDefault(true);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close_button_);
    column->addLayout(row);
    close_button_->setFocus();
}
