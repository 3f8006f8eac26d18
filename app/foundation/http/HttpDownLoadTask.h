#pragma once

#include <QObject>
#include <QString>

class ResultListener;

// Runs one download on the thread it was moved to. Owns the listener and the
// downloader; after the final report it asks the thread to stop and frees
// itself with them as the thread ends.
class HttpDownLoadTask : public QObject {
    Q_OBJECT
public:
    HttpDownLoadTask(QString filePath, QString url, ResultListener* listener);
    ~HttpDownLoadTask() override;

public slots:
    void run();

signals:
    void done();

private slots:
    void finish();

private:
    QString filePath;
    QString url;
    ResultListener* listener;
};
