#pragma once

#include <QObject>
#include <QString>

// One shelf category with its parent.
class Category : public QObject {
    Q_OBJECT
public:
    Category();
    ~Category() override;

    // Parent id of the top-level categories.
    static const int topCategoryId = -1;
    // Id of a category the server has not given an id yet.
    static const int defaultCategoryId = -2;
    // Id of the signed-in user's category named defaultCategoryName; -1 until
    // the categories are loaded.
    static int SystemDefaultCategoryId;
    static const QString defaultCategoryName;

    QString userToken;
    QString userId;
    int parentId = 0;
    int categoryId = defaultCategoryId;
    QString categoryName;
    // Creation time in milliseconds since the epoch.
    qint64 times = 0;
    // 1 when the server marks the category deleted.
    int isDel = 0;
};
