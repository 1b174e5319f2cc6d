#include "gui/window_runner.h"

#include "gui/dialog_seam.h"
#include "gui/display_probe.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/qt_translation.h"

#include <QApplication>

#include <memory>
#include <stdexcept>

app::DocumentGenerator::WindowRunner make_window_runner(int argc, char** argv) {
    // QApplication keeps a reference to argc for its whole life, so it lives in the runner.
    auto argc_holder = std::make_shared<int>(argc);
    return [argc_holder, argv](app::DocumentGenerator& generator) -> int {
        // Qt aborts the process when its platform cannot start; find that out first and let the core fall back.
        if (auto reason = display_unavailable_reason(process_display_environment(*argc_holder, argv)))
            throw std::runtime_error(*reason);
        QApplication app(*argc_holder, argv);
        QApplication::setApplicationName("Quorvane");
        load_qt_chinese_translation(app);
        MainWindow window(generator);
        window.setWindowTitle("Quorvane");
        window.resize(900, 700);
        window.show();
        return QApplication::exec();
    };
}

void show_refusal(DialogSeam& dialogs, const std::string& text) {
    dialogs.warning(nullptr, "警告", to_qt(text));
}

app::RefusalNotice make_refusal_notice(int argc, char** argv) {
    auto argc_holder = std::make_shared<int>(argc);
    return [argc_holder, argv](const std::string& text) {
        if (display_unavailable_reason(process_display_environment(*argc_holder, argv)))
            return;
        QApplication app(*argc_holder, argv);
        QApplication::setApplicationName("Quorvane");
        load_qt_chinese_translation(app);
        QtDialogSeam dialogs;
        show_refusal(dialogs, text);
    };
}
