#pragma once

#include "app/document_generator.h"
#include "gui/dialog_seam.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QListWidget;
class QPushButton;

// The second tab: the template list, adding several .docx files at once (chosen or dropped on the list), removing the
// current template or the whole selection.
class TemplateTab : public QWidget {
    Q_OBJECT
public:
    TemplateTab(app::DocumentGenerator& document_generator, DialogSeam& dialogs, QWidget* parent = nullptr);

    // Rebuilds the list from the core's template list, in its order.
    void update_ui();
    void add_template();
    // Adds the given files as templates, as if they had been chosen in the file chooser, and reports the outcome.
    void add_template_files(const QStringList& paths);
    // Files dropped on the list: .docx files are added as chosen files; anything else (folders included) is named
    // in one refusal box and left alone.
    void add_dropped_files(const QList<QUrl>& urls);
    // Deletes the file of the list's current item after asking; the list is rescanned only when that worked.
    void remove_template();
    // Deletes the files of every selected item after asking; always rescans afterwards.
    void batch_remove_templates();
    // Tidies the template of the list's current item (see tidy_template_with_dialogs) and rescans the list.
    void tidy_current_template();

    QListWidget* template_list() const { return template_list_; }
    QPushButton* add_button() const { return add_button_; }
    QPushButton* remove_button() const { return remove_button_; }
    QPushButton* batch_remove_button() const { return batch_remove_button_; }
    QPushButton* tidy_button() const { return tidy_button_; }

private:
    void init_ui();
    void rescan();

    app::DocumentGenerator& document_generator_;
    DialogSeam& dialogs_;
    QListWidget* template_list_ = nullptr;
    QPushButton* add_button_ = nullptr;
    QPushButton* remove_button_ = nullptr;
    QPushButton* batch_remove_button_ = nullptr;
    QPushButton* tidy_button_ = nullptr;
};

// Joins the names Word split in the template `name` into a new template beside it and shows the outcome in a box,
// with the split names left as they were. Returns true when a new template was written; the core's template list
// is rescanned then.
bool tidy_template_with_dialogs(QWidget* parent, DialogSeam& dialogs, app::DocumentGenerator& document_generator,
                                const QString& name);
