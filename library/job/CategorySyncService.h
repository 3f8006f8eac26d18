#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class UserConfigService;

// Fetches every category change since the user's categoryLastTimes and
// merges it: the table in one transaction on the request thread, then the
// same records into the category caches on the UI thread, then the mark
// moves and syncCategoryFinish follows. A failure changes nothing.
// Start it with the pool's auto-deletion off: the request deletes it.
class CategorySyncService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // Takes the current user's token and id: construct it on the UI thread.
    explicit CategorySyncService(UserConfigService* settings);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void syncCategoryFinish();
    void syncCategoryFail(int code, QString message);

private:
    UserConfigService* settings;
    QString token;
    QString userId;
};
