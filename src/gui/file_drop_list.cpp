/*
 * Takes drags that carry URLs, refuses others on entering, moving and dropping alike, and passes
 * the dropped URLs on through a signal.
 */
#include "gui/file_drop_list.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

FileDropList::FileDropList(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Items are never dragged about inside the list: its order is the folder's.
    setDragDropMode(QAbstractItemView::DropOnly);
}

void FileDropList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileDropList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileDropList::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // QListWidget's own drop handling is not called, so a drop adds no row here; what becomes of
    // the URLs is up to whoever receives the signal.
    event->acceptProposedAction();
    emit urls_dropped(event->mimeData()->urls());
}
