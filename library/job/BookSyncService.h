#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class UserConfigService;

// Fetches the books that changed since the user's bookLastTimes and merges
// them: the table in one transaction on the request thread, then the same
// records into the shelf caches on the UI thread, then bookLastTimes moves to
// the newest change received and syncBookFinish follows. A failure changes
// nothing. Start it with the pool's auto-deletion off: the request deletes it.
class BookSyncService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // Takes the current user's token and id: construct it on the UI thread.
    explicit BookSyncService(UserConfigService* settings);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

    // The failure text of a reply that is not a list of books.
    static QString parseErrorMessage();

signals:
    void syncBookFinish();
    void syncBookFail(QString message);

private:
    UserConfigService* settings;
    QString token;
    QString userId;
};
