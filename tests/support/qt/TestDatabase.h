#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the application's database file at a new file in a fresh temporary
// folder while the object lives, and restores the earlier path afterwards.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString path() const;

private:
    QTemporaryDir folder;
    QString previous;
};
