/*
 * Loads a user's font records in a pool job and holds them until they are taken.
 */
#include "reader/window/fonts/TypeFaceLoaderThread.h"

#include "reader/window/fonts/UserFontFiles.h"

#include "app/foundation/record/FileEntity.h"

TypeFaceLoaderThread::TypeFaceLoaderThread(UserFontFiles* source, QString userId, QThread* target)
    : source(source), userId(userId), target(target)
{
    setAutoDelete(false);
}

TypeFaceLoaderThread::~TypeFaceLoaderThread() { qDeleteAll(fonts); }

void TypeFaceLoaderThread::run()
{
    QList<FileEntity*> loaded = source->loadUserFonts(userId);
    for (FileEntity* font : loaded) {
        // Qt lets only the thread an object lives in push it to another, so this must happen
        // inside run().
        font->moveToThread(target);
    }
    fonts = loaded;
    emit success();
}

QList<FileEntity*> TypeFaceLoaderThread::takeFonts()
{
    QList<FileEntity*> taken;
    taken.swap(fonts);
    return taken;
}
