#pragma once

class QCoreApplication;
class QTranslator;

// Installs Qt's own Simplified Chinese texts (standard buttons, file and folder choosers) in `app`, whatever the
// locale: the program speaks Chinese everywhere. Returns the installed translator, owned by `app`, or nullptr when
// the translation files are not there.
QTranslator* load_qt_chinese_translation(QCoreApplication& app);
