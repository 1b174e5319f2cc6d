#pragma once

#include <QObject>
#include <QUrl>

// Stands in for the desktop's file browser: QDesktopServices hands it the URLs it would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
