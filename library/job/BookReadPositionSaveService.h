#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

// Sends one book's reading position (the packed position of the start of the
// page last read). Start it with the pool's auto-deletion off: it lives on as
// the listener of its request, which deletes it after the reply.
class BookReadPositionSaveService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    BookReadPositionSaveService(qint64 position, qint64 bookId, const QString& token);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void success(qint64 value);
    void fail(QString message);

private:
    qint64 position;
    qint64 bookId;
    QString token;
};
