#pragma once

#include <QPushButton>
#include <QStyle>

// Lets a push button shrink to its label instead of the style's wide default minimum, so that rows of many buttons
// fit the window's 900-pixel width.
inline void fit_button_to_label(QPushButton* button) {
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 2 * margin);
}
