/*
 * Puts the message boxes and file pickers behind methods that callers use instead of calling Qt
 * directly. The warning, information and question calls of DialogSeam all reduce to one message
 * call, so that is the single place that decides how they are shown. QtDialogSeam answers with
 * real modal dialogs, and each of its calls blocks until the user has finished.
 */
#include "gui/dialog_seam.h"

#include <QDialog>
#include <QFileDialog>
#include <QPushButton>

#include <vector>

void DialogSeam::warning(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void DialogSeam::information(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

// Only Yes gives true. Closing the box or pressing Escape counts as No, since Qt takes the No
// button as the escape button here.
bool DialogSeam::question(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::StandardButton default_button) {
    return message(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, default_button) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton QtDialogSeam::message(QWidget* parent, QMessageBox::Icon kind, const QString& title,
                                                  const QString& text, QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton default_button) {
    QMessageBox box(kind, title, text, buttons, parent);
    // By default Qt guesses whether a text is rich text. Plain text keeps file names or values
    // holding something like "<b>" visible as written.
    box.setTextFormat(Qt::PlainText);
    // NoButton means that the caller has no preference, and Qt then picks the default itself.
    if (default_button != QMessageBox::NoButton)
        box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Cancelling gives an empty string, as it does for the two single-file pickers below; the picker
// for several files gives an empty list.
QString QtDialogSeam::existing_directory(QWidget* parent, const QString& caption, const QString& start_dir) {
    return QFileDialog::getExistingDirectory(parent, caption, start_dir);
}

QStringList QtDialogSeam::open_file_names(QWidget* parent, const QString& caption, const QString& start_dir,
                                          const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, start_dir, filter);
}

QString QtDialogSeam::open_file_name(QWidget* parent, const QString& caption, const QString& start_dir,
                                    const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, start_dir, filter);
}

QString QtDialogSeam::save_file_name(QWidget* parent, const QString& caption, const QString& start_path,
                                    const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, start_path, filter);
}

// Returns the position of the clicked button in `buttons`. An index outside the list, such as -1,
// sets no default or escape button.
int QtDialogSeam::choice(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons,
                         int default_index, int escape_index) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // Kept in the order of `buttons`, so that a position here is also the position of the label.
    // The box owns the buttons, and the pointers are valid only while it lives.
    std::vector<QPushButton*> pushed;
    for (const QString& label : buttons)
        pushed.push_back(box.addButton(label, QMessageBox::ActionRole));
    if (default_index >= 0 && default_index < buttons.size())
        box.setDefaultButton(pushed[static_cast<std::size_t>(default_index)]);
    if (escape_index >= 0 && escape_index < buttons.size())
        box.setEscapeButton(pushed[static_cast<std::size_t>(escape_index)]);
    box.exec();
    // For buttons added by label the result of exec() doesn't identify the choice, so the clicked
    // button is compared instead.
    for (std::size_t i = 0; i < pushed.size(); ++i)
        if (box.clickedButton() == pushed[i])
            return static_cast<int>(i);
    // Reached when none of the buttons was clicked; the caller gets its own escape_index back,
    // even one outside the list.
    return escape_index;
}

int QtDialogSeam::run_modal(QDialog& dialog) {
    return dialog.exec();
}
