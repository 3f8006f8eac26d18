#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>
#include <QRunnable>
#include <QString>

class Category;

// Deletes a cached category on the API server, then takes it out of the
// caches and deletes its row. The receiver of categoryDeleteSuccess frees the
// category and sees to the items of its group. Start it with the pool's
// auto-deletion off: the request deletes it after the reply; a job for an id
// that is not cached sends nothing.
class CategoryDeleteService : public QObject, public QRunnable, public BusinessResultListener {
    Q_OBJECT
public:
    // Looks the category up in the caches and takes the current user's token:
    // construct it on the UI thread.
    explicit CategoryDeleteService(int categoryId);

    void run() override;
    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void categoryDeleteSuccess(Category* category);
    void categoryDeleteFail(QString message);

private:
    Category* category;
    QString token;
    // The row's key, read while on the UI thread.
    QString userId;
    int categoryId;
};
