#pragma once

#include "gui/dialog_seam.h"

#include <QDialog>

#include <deque>
#include <functional>
#include <ostream>
#include <vector>

// One message box as the window asked for it.
struct ShownMessage {
    QMessageBox::Icon kind = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    bool operator==(const ShownMessage& other) const;
};
void PrintTo(const ShownMessage& message, std::ostream* out);

ShownMessage warning_box(const QString& title, const QString& text);
ShownMessage information_box(const QString& title, const QString& text);
ShownMessage question_box(const QString& title, const QString& text, QMessageBox::StandardButton default_button);

// One call of a file or folder chooser.
struct ChooserCall {
    QString caption;
    QString start_dir;
    QString filter;
};

// One question with buttons of its own.
struct ShownChoice {
    QString title;
    QString text;
    QStringList buttons;
    int default_index = -1;
    int escape_index = -1;
};

// The test double of the dialog seam: records every box and chooser, answers from queues. A question, chooser or
// form without a queued answer fails the test and is answered No, cancelled or rejected.
class ScriptedDialogs : public DialogSeam {
public:
    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon kind, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override;
    QString existing_directory(QWidget* parent, const QString& caption, const QString& start_dir) override;
    QStringList open_file_names(QWidget* parent, const QString& caption, const QString& start_dir,
                                const QString& filter) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& start_dir,
                           const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& start_path,
                           const QString& filter) override;
    int choice(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons,
               int default_index, int escape_index) override;
    int run_modal(QDialog& dialog) override;
    void show_dialog(QDialog& dialog) override;

    std::vector<ShownMessage> shown;
    std::vector<QWidget*> parents;
    // Called as each box is shown, before it is answered.
    std::function<void(const ShownMessage&)> on_show;
    std::vector<ChooserCall> choosers;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> directories;
    std::deque<QStringList> file_lists;
    // Answers of the single-file and save choosers, in order.
    std::deque<QString> file_names;
    std::vector<ShownChoice> choices;
    // Index of the button pressed in each question with buttons of its own; an unanswered one presses Escape's.
    std::deque<int> choice_answers;
    // Each form gets the next function, which fills in fields, presses buttons and returns the dialog's result.
    std::deque<std::function<int(QDialog&)>> forms;
    // Titles of the report dialogs shown, in order; each is handed to on_dialog (when set) while it is open.
    std::vector<QString> dialogs_shown;
    std::function<void(QDialog&)> on_dialog;
};
