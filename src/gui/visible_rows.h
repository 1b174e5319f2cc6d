#pragma once

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QTableView>
#include <QTextEdit>

// Gives a list, table or text view a minimum height that shows `rows` lines, so a small window never squeezes it to
// a sliver; the window's minimum size follows from these and the controls' own minimum sizes.
inline void keep_rows_visible(QAbstractScrollArea* view, int rows) {
    int row_height = view->fontMetrics().lineSpacing() + 4;
    int extra = 2 * view->frameWidth();
    if (auto* table = qobject_cast<QTableView*>(view)) {
        row_height = table->verticalHeader()->defaultSectionSize();
        extra += table->horizontalHeader()->sizeHint().height();
    } else if (auto* text = qobject_cast<QTextEdit*>(view)) {
        row_height = view->fontMetrics().lineSpacing();
        extra += 2 * static_cast<int>(text->document()->documentMargin());
    }
    view->setMinimumHeight(rows * row_height + extra);
}
