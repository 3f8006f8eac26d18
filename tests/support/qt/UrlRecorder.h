#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the browser: while it lives, the addresses handed to
// QDesktopServices::openUrl for its schemes are recorded instead of opened.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(QStringList schemes = {QStringLiteral("http"), QStringLiteral("https")});
    ~UrlRecorder() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url);

private:
    QStringList schemes;
};
