/*
 * Rebuilds a list widget from the project table; each item carries the table key, so projects that
 * share a name can still be told apart.
 */
#include "gui/project_items.h"

#include "gui/qt_text.h"
#include "projects/project_store.h"

#include <QListWidget>

void fill_project_list(QListWidget* list, const projects::ProjectTable& projects) {
    list->clear();
    for (auto it = projects.begin(); it != projects.end(); ++it) {
        auto* item = new QListWidgetItem(to_qt(projects::record_text(*it, "name")));
        item->setData(Qt::UserRole, to_qt(it.key()));
        item->setToolTip(item->text());
        list->addItem(item);
    }
}
