#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>

class UserConfigService;

// Decides who the current user is and loads that user's data: the newest
// user of the `user` table (or, with an empty table, the current user as it
// is), that user's settings, and, unless the user signed out, the user's
// categories, books and book tasks into the library's caches. The reads run
// on the pool; the current user, the settings and the caches change on the
// UI thread before initUserFinish. Deletes itself after run().
class UserInitService : public QObject, public QRunnable {
    Q_OBJECT
public:
    // Make it on the UI thread.
    explicit UserInitService(UserConfigService* settings);

    void run() override;

signals:
    void initUserFinish();

private:
    UserConfigService* settings;
    // The current user's id when the load was asked for.
    QString currentUserId;
};
