#pragma once

#include <QStyledItemDelegate>

// Edits a cell's text with a multi-line editor: Enter (or the keypad's Enter) ends the edit and keeps the text,
// Shift+Enter or Ctrl+Enter starts a new line, Escape drops the edit. The editor opens at least a few lines high.
class MultiLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MultiLineDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
