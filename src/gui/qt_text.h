#pragma once

#include <QFile>
#include <QString>

#include <string>

// The core keeps texts as UTF-8 std::string; the widgets keep QString.
inline QString to_qt(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string to_std(const QString& s) {
    return s.toStdString();
}

// File paths cross over in the encoding the core's paths use: on Linux the file system's own (QFile's), so a chosen
// path reaches the core byte for byte; on Windows UTF-8, which the core turns into the system's wide names.
inline std::string path_to_std(const QString& path) {
#ifdef _WIN32
    return path.toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}
inline QString path_to_qt(const std::string& path) {
#ifdef _WIN32
    return QString::fromStdString(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}
