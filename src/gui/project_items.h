#pragma once

#include "projects/project_table.h"

class QListWidget;

// Refills a list with one item per project in table order: the record's name as text, the project id as data
// under Qt::UserRole, the whole name as tooltip. Clearing drops the current item and the selection.
void fill_project_list(QListWidget* list, const projects::ProjectTable& projects);
