#pragma once

#include <QMetaType>
#include <QString>

// One file in the cloud store, handed from step to step of an upload.
struct SevenFile {
    QString sevenFileName;
    qint64 sevenFileSize = 0;
    QString sevenFileHash;
    QString url;
};

Q_DECLARE_METATYPE(SevenFile)
