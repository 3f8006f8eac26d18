/*
 * Reads settings straight from the config rows, and lets a write through only when its ticket is
 * not older than the last one applied to that name.
 */
#include "reader/engine/config/ConfigCoreStore.h"

#include <QMutexLocker>

ConfigCoreStore::ConfigCoreStore(const QString& databasePath, const QString& userId, const QString& group)
    : settings(databasePath) {
    settings.reset(userId, group);
}

QString ConfigCoreStore::text(const QString& name) const { return settings.getStringValueByName(name); }

int ConfigCoreStore::integer(const QString& name) const { return settings.getIntegerValueByName(name); }

void ConfigCoreStore::write(quint64 ticket, Write how, const QString& name, const QString& value, int number) {
    // Held through the settings calls, so the ticket check and the write, or a removal and the
    // store after it, form one step.
    QMutexLocker locker(&writeLock);
    quint64& newest = newestWritten[name];
    // An unwritten name starts at 0 and tickets at 1, so a first save passes; after ticket 8, a
    // late 7 stops here.
    if (ticket < newest) return;
    newest = ticket;
    switch (how) {
    case Text:
        settings.setStringValueByName(name, value);
        break;
    case Integer:
        settings.setIntegerValueByName(name, number);
        break;
    case ReplaceText:
        settings.deleteValueByName(name);
        settings.setStringValueByName(name, value);
        break;
    case TextOrRemove:
        if (value.isEmpty()) settings.deleteValueByName(name);
        else settings.setStringValueByName(name, value);
        break;
    }
}
