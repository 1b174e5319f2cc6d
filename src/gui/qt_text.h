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

// File paths cross over in the file system's own encoding, so a chosen path reaches the core byte for byte.
inline std::string path_to_std(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
inline QString path_to_qt(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
