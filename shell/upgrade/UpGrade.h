#pragma once

#include <QMetaType>
#include <QString>

// What the API server says about the newest version of the application: the
// members of the upgrade check's "data" object of the same names. Missing
// members stay empty or 0.
struct UpGrade {
    QString appName;
    // Where the installer lies; the application never fetches it.
    QString appUrl;
    QString desc;
    bool hasNewApp = false;
    QString terminal;
    int upgradeType = 0;
    int upgradeNum = 0;
    QString version;
    qint64 fileSize = 0;
};

Q_DECLARE_METATYPE(UpGrade)
