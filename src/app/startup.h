#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/document_generator.h"

// The run mode the command line asks for: "--cli" and "--gui" (the latter only with a window), the last one wins;
// anything else is ignored.
bool choose_use_gui(bool has_gui, const std::vector<std::string>& args);

// The whole start-up: the missing-toolkit warning when there is no window runner, the working folders, the core
// object, the run mode and the run. Returns the process exit status (always 0).
int run_startup(const std::vector<std::string>& args, DocumentGenerator::WindowRunner window_runner);
