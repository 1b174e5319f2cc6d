/*
 * Prepares UTF-8 streams and arguments, then leaves the start to run_startup. Without
 * QUORVANE_HAS_GUI both callbacks stay empty.
 */
#include "app/startup.h"
#include "common/console_text.h"

#include <string>
#include <vector>

#ifdef QUORVANE_HAS_GUI
#include "gui/window_runner.h"
#endif

int main(int argc, char** argv) {
    console::use_utf8_streams();
    std::vector<std::string> args = console::utf8_arguments(argc, argv);
    app::DocumentGenerator::WindowRunner runner;
    app::RefusalNotice refusal_notice;
#ifdef QUORVANE_HAS_GUI
    // Wrapped so that the console is left only when the window path really runs.
    runner = [window = make_window_runner(argc, argv)](app::DocumentGenerator& generator) {
        console::leave_own_console();
        return window(generator);
    };
    refusal_notice = make_refusal_notice(argc, argv);
#endif
    return app::run_startup(args, std::move(runner), std::move(refusal_notice));
}
