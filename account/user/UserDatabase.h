#pragma once

#include "app/foundation/db/AbstractDataBase.h"

#include <QVariantMap>

class User;

// The `user` table: one row per user who signed in on this machine, so the
// next start can restore the last one. userId is the primary key; the sign-in
// token in it is a secret, so the database and its folder are user-only.
// Every operation opens a connection of its own name.
class UserDatabase : public AbstractDataBase {
    Q_OBJECT
public:
    explicit UserDatabase(QObject* parent = nullptr);

    // Creates the table when missing and turns a table of an older version
    // (no key, possibly several rows per user) into the keyed one, keeping
    // the newest row of each user. Makes the folder 0700 and the file 0600.
    bool createTable() override;
    // A new User from a row of (userId, userToken, userName, nickName, times).
    QObject* createObject(QSqlQuery row) override;

    // The user's row as a new User owned by the caller, or null.
    User* loadByUserId(const QString& userId);
    // The row with the greatest times as a new User owned by the caller, or
    // null when the table is empty or the query fails.
    User* loadUser();
    // Inserts the user's row, or replaces the stored one of the same id.
    bool saveUser(User* user);
    // Rewrites the row of the user's id; creates none.
    bool updateUser(User* user);
    // Empties the stored token of the user, overwriting the freed bytes in
    // the file, so a signed-out user leaves no credential behind.
    bool clearToken(const QString& userId);

private:
    // The first row of the select of every column with the condition, or null.
    User* loadOne(const QString& connection, const QString& condition, const QVariantMap& values);
};
