#pragma once

#include "app/foundation/config/ConfigBaseService.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>


// The rows of one user's reading settings for one book in config. The settings
// object and its pending saves share it, so a save queued just before the
// settings object goes away still lands. Saves may run on several pool threads
// at once: each carries a ticket taken when its value was set, and a save
// older than the one already written for its setting is dropped, so the last
// value set is the one that stays.
class ConfigCoreStore {
public:
    enum Write {
        Text,          // the string setter's rule: an empty text changes nothing
        Integer,
        ReplaceText,   // remove the setting, then store the text
        TextOrRemove   // an empty text removes the setting
    };

    ConfigCoreStore(const QString& databasePath, const QString& userId, const QString& group);

    QString text(const QString& name) const;
    int integer(const QString& name) const;

    // A ticket for a value just set; later values get larger tickets.
    quint64 nextTicket() { return ++tickets; }
    void write(quint64 ticket, Write how, const QString& name, const QString& value, int number);

private:
    mutable ConfigBaseService settings;
    QMutex writeLock;
    QHash<QString, quint64> newestWritten;
    std::atomic<quint64> tickets{0};
};
