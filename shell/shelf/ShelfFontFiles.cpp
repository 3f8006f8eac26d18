/*
 * Hands the reading windows the user's font rows with each path made relative to libraryFolder(),
 * the base it must be joined to again.
 */
#include "shell/shelf/ShelfFontFiles.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/FileEntity.h"
#include "library/cache/FileType.h"
#include "library/cache/FileUIService.h"
#include "library/cache/LibraryPathGuard.h"

#include <QDir>

QList<FileEntity*> ShelfFontFiles::loadUserFonts(const QString& userId) {
    QList<FileEntity*> rows;
    FileUIService::loadBookByType(userId, FileType::Font, &rows);
    const QDir library(libraryFolder());
    QList<FileEntity*> fonts;
    for (FileEntity* font : qAsConst(rows)) {
        const QString path = LibraryPathGuard::bookFilePath(font->bookPath);
        // A refused row is freed here because it goes into no list; the rows that pass are
        // returned unfreed, for the caller to hold.
        if (path.isEmpty()) {
            delete font;
            continue;
        }
        font->bookPath = library.relativeFilePath(path);
        fonts.append(font);
    }
    return fonts;
}

QString ShelfFontFiles::libraryFolder() const { return AppConfigService::getBasePath(); }
