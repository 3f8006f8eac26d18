#include "shell/start/FontDatabaseStart.h"

#include "shell/start/EarlyThread.h"
#include "shell/start/FontConfigStart.h"

#include <QFontDatabase>

namespace {

EarlyThread& listing() {
    static EarlyThread thread;
    return thread;
}

}  // namespace

void FontDatabaseStart::begin() {
    listing().begin([] {
        // On fontconfig's finished set-up, not beside a second one.
        FontConfigStart::finish();
        // Qt's database is shared by every thread and guarded by its own lock.
        QFontDatabase();
    });
}

void FontDatabaseStart::finish() { listing().finish(); }
