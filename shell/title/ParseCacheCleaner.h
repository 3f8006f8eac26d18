#pragma once

#include <QString>
#include <QStringList>

// Empties the parse-cache folder (parse results, block data, converted TXT
// chapters) except the files of the books a reading window still uses.
// Symbolic links are removed as links: what they point to is never touched.
class ParseCacheCleaner {
public:
    struct Result {
        // The folder was not a safe place to empty (no library folder, or
        // the file system's root): nothing was touched.
        bool refused = false;
        // Entries (names inside the folder) that could not be removed.
        QStringList failed;
        // Entries left because an open book uses them.
        int kept = 0;
    };

    // folder: the parse-cache folder below the library folder libraryBase;
    // keptBooks: the files of the books whose caches stay.
    static Result clear(const QString& libraryBase, const QString& folder, const QStringList& keptBooks);
};
