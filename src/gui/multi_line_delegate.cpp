/*
 * Supplies a plain-text editor for item views and carries the text both ways under Qt::EditRole.
 * The view calls createEditor(), setEditorData() and updateEditorGeometry() to open an edit; the
 * event filter decides which keys end it, and setModelData() then stores the text.
 */
#include "gui/multi_line_delegate.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

constexpr int kEditorLines = 4;

} // namespace

QWidget* MultiLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* editor = new QPlainTextEdit(parent);
    editor->setObjectName("multi_line_editor");
    // Without this, Tab would type a tab character into the cell's text.
    editor->setTabChangesFocus(true);
    editor->setFrameShape(QFrame::Box);
    return editor;
}

void MultiLineDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* text = static_cast<QPlainTextEdit*>(editor);
    text->setPlainText(index.data(Qt::EditRole).toString());
    text->moveCursor(QTextCursor::End);
}

void MultiLineDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    model->setData(index, static_cast<QPlainTextEdit*>(editor)->toPlainText(), Qt::EditRole);
}

void MultiLineDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    // The cell may be one line high: the editor reaches over the rows below, within the view.
    QRect area = option.rect;
    const int line = editor->fontMetrics().lineSpacing();
    // With a line spacing of 17 and a top margin of 1 the minimum is 4 * 17 + 2 * 1 + 8 = 78
    // pixels: a 24-pixel cell grows to 78, a 100-pixel cell stays at 100.
    area.setHeight(std::max(area.height(), kEditorLines * line + 2 * editor->contentsMargins().top() + 8));
    // An editor that runs past the bottom is shifted up at full height: in a 300-pixel viewport a
    // height of 78 ends at 299 and starts at 222. One as tall as the viewport is not moved, since
    // its top would leave the view.
    if (const QWidget* viewport = editor->parentWidget())
        if (area.bottom() > viewport->height() && area.height() < viewport->height())
            area.moveBottom(viewport->height() - 1);
    editor->setGeometry(area);
}

bool MultiLineDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QPlainTextEdit*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
                editor->textCursor().insertText("\n");
                editor->ensureCursorVisible();
            } else {
                // The order matters: the view reads the editor's text on commitData and gets rid
                // of the editor on closeEditor.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
