#pragma once

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"

#include <QMutex>
#include <QMutexLocker>

// A set of application settings (owner "app", group "appConfig") read once, on
// first use, and copied out under a lock, so any thread may ask. The reader
// fills a default-constructed Values from the settings; without a settings
// database the defaults stand. reload() reads them again, after start-up has
// created and filled the table; forget() leaves that to their next use.
template <typename Values>
class AppSettingsSnapshot {
public:
    using Reader = void (*)(ConfigBaseService& settings, Values* values);

    explicit AppSettingsSnapshot(Reader reader) : reader(reader) {}

    Values current() {
        QMutexLocker lock(&mutex);
        if (!loaded) load();
        return values;
    }

    void reload() {
        QMutexLocker lock(&mutex);
        load();
    }

    // Read again at the next use, by whoever uses them first.
    void forget() {
        QMutexLocker lock(&mutex);
        loaded = false;
    }

private:
    void load() {
        values = Values();
        loaded = true;
        const QString database = AppConfigService::getDatabasePath();
        if (database.isEmpty()) return;
        ConfigBaseService settings(database);
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        reader(settings, &values);
    }

    Reader reader;
    QMutex mutex;
    bool loaded = false;
    Values values;
};
