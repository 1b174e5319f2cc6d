#pragma once

#include "app/document_generator.h"

// The window path of `run`: the application object with the process arguments, the main window titled "Quorvane"
// at 900x700, and the event loop, whose exit code it returns. Throws std::runtime_error when the window cannot be
// started (no reachable display, or an error while building the window), so the core falls back to the console.
DocumentGenerator::WindowRunner make_window_runner(int argc, char** argv);
