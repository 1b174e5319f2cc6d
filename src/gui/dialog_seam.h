#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Every message box, file chooser and modal form of the window goes through this class, so tests can see what
// was shown and answer it. Production shows the real Qt dialogs with the given widget as parent.
class DialogSeam {
public:
    virtual ~DialogSeam() = default;

    // A modal message box; returns the button the user pressed (closing a Yes/No box counts as No).
    virtual QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon kind, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton default_button) = 0;
    // The folder chooser; an empty text when the user cancels.
    virtual QString existing_directory(QWidget* parent, const QString& caption, const QString& start_dir) = 0;
    // The chooser for several existing files; empty when the user cancels.
    virtual QStringList open_file_names(QWidget* parent, const QString& caption, const QString& start_dir,
                                        const QString& filter) = 0;
    // The chooser for one existing file; an empty text when the user cancels.
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& start_dir,
                                   const QString& filter) = 0;
    // The chooser for a file to write, which asks itself before an existing file is replaced; an empty text when the
    // user cancels.
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& start_path,
                                   const QString& filter) = 0;
    // A question with buttons of its own, labelled in order; returns the index of the button pressed. Enter presses
    // `default_index`; Escape and closing the box press `escape_index`.
    virtual int choice(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons,
                       int default_index, int escape_index) = 0;
    // Runs a form modally; returns QDialog::Accepted or QDialog::Rejected.
    virtual int run_modal(QDialog& dialog) = 0;
    // Shows a dialog that only reports, modally, until the user closes it.
    virtual void show_dialog(QDialog& dialog) { run_modal(dialog); }

    void warning(QWidget* parent, const QString& title, const QString& text);
    void information(QWidget* parent, const QString& title, const QString& text);
    // A Yes/No question; true only when the answer is Yes.
    bool question(QWidget* parent, const QString& title, const QString& text,
                  QMessageBox::StandardButton default_button);
};

// The real dialogs. Message texts are shown as plain text: they carry user data (names, paths) that must not be
// read as markup.
class QtDialogSeam : public DialogSeam {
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
};
