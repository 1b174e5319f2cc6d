#pragma once

#include "app/document_generator.h"
#include "app/startup.h"

#include <string>

class DialogSeam;

// The window path of `run`: the application object with the process arguments, the main window titled "Quorvane"
// at 900x700, and the event loop, whose exit code it returns. Throws std::runtime_error when the window cannot be
// started (no reachable display, or an error while building the window), so the core falls back to the console.
app::DocumentGenerator::WindowRunner make_window_runner(int argc, char** argv);

// Shows why the program does not start as a warning box titled "警告", with no parent window.
void show_refusal(DialogSeam& dialogs, const std::string& text);

// The window's way of refusing to start: an application object and show_refusal with the real dialogs. Shows
// nothing when no display can be reached (start-up has printed the text on standard output already).
app::RefusalNotice make_refusal_notice(int argc, char** argv);
