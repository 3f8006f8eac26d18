#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class Category;

// Creates a category on the API server, then stores the server's record of
// it in its row and in the category caches. Start it with the pool's
// auto-deletion off: the request deletes it after the reply.
class CategorySaveService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // The new category: userToken, userId, parentId and categoryName set. On
    // success the caches own it; on failure it stays the caller's.
    explicit CategorySaveService(Category* category);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void categorySaveFinish(Category* category);
    void categorySaveFail(QString message);

private:
    Category* category;
};
