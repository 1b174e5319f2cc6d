#pragma once

#include "app/document_generator.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The run mode the command line asks for: "--cli" and "--gui" (the latter only with a window), the last one wins;
// anything else is ignored.
bool choose_use_gui(bool has_gui, const std::vector<std::string>& args);

// Shows a refusal to start in the window's way (a warning box); window mode only.
using RefusalNotice = std::function<void(const std::string& text)>;

// The text a second copy shows when another copy uses the same data folder.
std::string already_running_text(const std::string& folder);

// The whole start-up: the missing-toolkit warning when there is no window runner, the lock on the data folder
// (a second copy on one folder says so, in a warning box too in window mode, and ends with status 1 having written
// nothing), the working folders, the core object, the run mode and the run. Returns the process exit status.
int run_startup(const std::vector<std::string>& args, DocumentGenerator::WindowRunner window_runner,
                RefusalNotice refusal_notice = {});

} // namespace app
