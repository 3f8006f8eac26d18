#pragma once

#include "app/foundation/db/DataBase.h"

// Base of the table classes that live in the application database file.
class AbstractDataBase : public DataBase {
    Q_OBJECT
public:
    explicit AbstractDataBase(QObject* parent = nullptr);

    QString getDatabaseType() override;
    // The application database file (AppConfigService::getDatabasePath()).
    QString getDatabaseName() override;
};
