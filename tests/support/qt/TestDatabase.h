#pragma once

#include <QString>
#include <QStringList>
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
    // Runs statements on the file directly, as another program (or an older
    // version of this one) would; false at the first that fails.
    bool runRaw(const QStringList& statements) const;

private:
    QTemporaryDir folder;
    QString previous;
};
