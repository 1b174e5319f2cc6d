#pragma once

#include <QIcon>

// The program's icon (the one the desktop entry names), drawn for the usual sizes.
QIcon program_icon();
