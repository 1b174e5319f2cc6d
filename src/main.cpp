#include "app/startup.h"

#include <string>
#include <vector>

#ifdef QUORVANE_HAS_GUI
#include "gui/window_runner.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::DocumentGenerator::WindowRunner runner;
    app::RefusalNotice refusal_notice;
#ifdef QUORVANE_HAS_GUI
    runner = make_window_runner(argc, argv);
    refusal_notice = make_refusal_notice(argc, argv);
#endif
    return app::run_startup(args, std::move(runner), std::move(refusal_notice));
}
