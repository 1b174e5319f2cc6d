#pragma once

#include "gui/dialog_seam.h"

#include <QString>

#include <exception>

// Runs a button handler so that no exception leaves a Qt slot: an error that the handler did not expect is shown
// in a "错误" box with its own description ("未知错误" for something thrown that is no std::exception), and the
// window goes on.
template <class Handler> void run_guarded(QWidget* parent, DialogSeam& dialogs, Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        dialogs.warning(parent, "错误", QString::fromUtf8(e.what()));
    } catch (...) {
        dialogs.warning(parent, "错误", "未知错误");
    }
}
