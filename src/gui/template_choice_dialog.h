#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// Chooses one or more templates by ticking them; OK stays off until one is ticked.
class TemplateChoiceDialog : public QDialog {
    Q_OBJECT
public:
    TemplateChoiceDialog(const QStringList& template_names, QWidget* parent = nullptr);

    // The ticked names, in list order.
    QStringList chosen() const;
    QListWidget* template_list() const { return template_list_; }
    QPushButton* ok_button() const { return ok_button_; }

private:
    QListWidget* template_list_ = nullptr;
    QPushButton* ok_button_ = nullptr;
};
