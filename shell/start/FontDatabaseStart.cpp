#include "shell/start/FontDatabaseStart.h"

#include "reader/engine/local/ReaderInitService.h"
#include "shell/start/EarlyThread.h"
#include "shell/start/FontConfigStart.h"

#include <QFontDatabase>

namespace {

EarlyThread& listing() {
    static EarlyThread thread;
    return thread;
}

}  // namespace

void FontDatabaseStart::begin(const QString& readingFamily) {
    listing().begin([readingFamily] {
        // On fontconfig's finished set-up, not beside a second one.
        FontConfigStart::finish();
        // Qt's database is shared by every thread and guarded by its own lock.
        QFontDatabase();
        ReaderInitService::shareFaces(readingFamily);
    });
}

void FontDatabaseStart::finish() { listing().finish(); }
