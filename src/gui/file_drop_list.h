#pragma once

#include <QList>
#include <QListWidget>
#include <QUrl>

// A list widget that takes files dragged onto it from a file manager and hands their URLs on, in the order given.
class FileDropList : public QListWidget {
    Q_OBJECT
public:
    explicit FileDropList(QWidget* parent = nullptr);

signals:
    void urls_dropped(const QList<QUrl>& urls);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
