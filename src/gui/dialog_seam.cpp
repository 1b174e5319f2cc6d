#include "gui/dialog_seam.h"

#include <QDialog>
#include <QFileDialog>

void DialogSeam::warning(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void DialogSeam::information(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

bool DialogSeam::question(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::StandardButton default_button) {
    return message(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, default_button) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton QtDialogSeam::message(QWidget* parent, QMessageBox::Icon kind, const QString& title,
                                                  const QString& text, QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton default_button) {
    QMessageBox box(kind, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (default_button != QMessageBox::NoButton)
        box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString QtDialogSeam::existing_directory(QWidget* parent, const QString& caption, const QString& start_dir) {
    return QFileDialog::getExistingDirectory(parent, caption, start_dir);
}

QStringList QtDialogSeam::open_file_names(QWidget* parent, const QString& caption, const QString& start_dir,
                                          const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, start_dir, filter);
}

int QtDialogSeam::run_modal(QDialog& dialog) {
    return dialog.exec();
}
