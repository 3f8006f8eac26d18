#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class Category;

// Renames a category on the API server, then gives the cached category the
// server's name and time, in its row too. Start it with the pool's
// auto-deletion off: the request deletes it after the reply.
class CategoryModifyService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // edited: userToken, userId, categoryId and the new name (the job owns
    // it); cached: the category of the caches that the rename changes.
    CategoryModifyService(Category* edited, Category* cached);
    ~CategoryModifyService() override;

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void categoryModifyFinish(Category* category);
    void categoryModifyFail(Category* category, QString message);

private:
    Category* edited;
    Category* cached;
};
