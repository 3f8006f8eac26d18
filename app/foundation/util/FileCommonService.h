#pragma once

#include <QObject>
#include <QString>

// Emptying folders.
class FileCommonService : public QObject {
    Q_OBJECT
public:
    FileCommonService();

    // Removes the visible entries of the folder, emptying sub-folders first;
    // the folder itself stays, and so do hidden entries and any sub-folder
    // that still holds them. A symbolic link is removed as a link: what it
    // points to is outside the folder and is not touched. Failures are ignored.
    static void deleteFile(const QString& dir);
};
