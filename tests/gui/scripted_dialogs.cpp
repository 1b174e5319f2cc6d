/*
 * Replaces real dialogs in GUI tests, so that nothing waits for a user. Message boxes, choosers
 * and questions are recorded and then answered from the front of queues the test fills beforehand;
 * forms are run by queued functions. An exhausted queue marks the test as failed but still returns
 * a refusing value, so the code under test carries on. The queues are separate, so order matters
 * only within each one.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

bool ShownMessage::operator==(const ShownMessage& other) const {
    // The parent widget takes no part in the comparison; it is kept apart in `parents`.
    return kind == other.kind && title == other.title && text == other.text && buttons == other.buttons &&
           default_button == other.default_button;
}

// GoogleTest finds this by argument-dependent lookup and uses it to print mismatching boxes
// instead of raw bytes.
void PrintTo(const ShownMessage& message, std::ostream* out) {
    const char* kind = message.kind == QMessageBox::Warning       ? "warning"
                       : message.kind == QMessageBox::Information ? "information"
                       : message.kind == QMessageBox::Question    ? "question"
                                                                  : "other";
    *out << kind << " \"" << message.title.toStdString() << "\": \"" << message.text.toStdString()
         << "\" buttons=" << int(message.buttons) << " default=" << int(message.default_button);
}

ShownMessage warning_box(const QString& title, const QString& text) {
    return {QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton};
}

ShownMessage information_box(const QString& title, const QString& text) {
    return {QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::NoButton};
}

ShownMessage question_box(const QString& title, const QString& text, QMessageBox::StandardButton default_button) {
    // Equality includes the button set, so a question offering anything besides Yes and No never
    // matches this.
    return {QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, default_button};
}

QMessageBox::StandardButton ScriptedDialogs::message(QWidget* parent, QMessageBox::Icon kind, const QString& title,
                                                     const QString& text, QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton default_button) {
    shown.push_back({kind, title, text, buttons, default_button});
    // Grows in step with `shown`: the same index in both belongs to the same box.
    parents.push_back(parent);
    // Runs before the queue is looked at, so the callback can still queue the answer to this very
    // box.
    if (on_show)
        on_show(shown.back());
    // A box with OK alone has one possible result and uses up no answer. A question followed by
    // such a box needs one queued answer, not two.
    if (buttons == QMessageBox::Ok)
        return QMessageBox::Ok;
    if (answers.empty()) {
        // ADD_FAILURE does not leave the function, hence the explicit return.
        ADD_FAILURE() << "unanswered question: " << text.toStdString();
        return QMessageBox::No;
    }
    const QMessageBox::StandardButton answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedDialogs::existing_directory(QWidget*, const QString& caption, const QString& start_dir) {
    choosers.push_back({caption, start_dir, QString()});
    if (directories.empty()) {
        ADD_FAILURE() << "unanswered folder chooser";
        return QString();
    }
    QString answer = directories.front();
    directories.pop_front();
    return answer;
}

QStringList ScriptedDialogs::open_file_names(QWidget*, const QString& caption, const QString& start_dir,
                                             const QString& filter) {
    choosers.push_back({caption, start_dir, filter});
    // A queued empty list is a scripted cancel and passes; only an empty queue is a failure.
    if (file_lists.empty()) {
        ADD_FAILURE() << "unanswered file chooser";
        return {};
    }
    QStringList answer = file_lists.front();
    file_lists.pop_front();
    return answer;
}

QString ScriptedDialogs::open_file_name(QWidget*, const QString& caption, const QString& start_dir,
                                       const QString& filter) {
    choosers.push_back({caption, start_dir, filter});
    if (file_names.empty()) {
        ADD_FAILURE() << "unanswered file chooser";
        return QString();
    }
    QString answer = file_names.front();
    file_names.pop_front();
    return answer;
}

QString ScriptedDialogs::save_file_name(QWidget* parent, const QString& caption, const QString& start_path,
                                       const QString& filter) {
    // Open and save choosers draw on the same queue, so a test using both queues their answers in
    // the order of the calls.
    return open_file_name(parent, caption, start_path, filter);
}

int ScriptedDialogs::choice(QWidget*, const QString& title, const QString& text, const QStringList& buttons,
                            int default_index, int escape_index) {
    choices.push_back({title, text, buttons, default_index, escape_index});
    if (choice_answers.empty()) {
        ADD_FAILURE() << "unanswered question: " << text.toStdString();
        return escape_index;
    }
    const int answer = choice_answers.front();
    choice_answers.pop_front();
    return answer;
}

int ScriptedDialogs::run_modal(QDialog& dialog) {
    if (forms.empty()) {
        ADD_FAILURE() << "unexpected form: " << dialog.windowTitle().toStdString();
        return QDialog::Rejected;
    }
    // Taken off the queue before it runs, so a form that opens another form gets the next function
    // and not itself.
    auto form = std::move(forms.front());
    forms.pop_front();
    return form(dialog);
}

void ScriptedDialogs::show_dialog(QDialog& dialog) {
    dialogs_shown.push_back(dialog.windowTitle());
    if (on_dialog)
        on_dialog(dialog);
}
