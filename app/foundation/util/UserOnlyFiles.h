#pragma once

#include <QString>

// Creates folders and files that only the user may read: the configuration
// folder holds the database with the sign-in token, and the log file.
class UserOnlyFiles {
public:
    // Creates the folder with its parents when missing and makes it 0700.
    // True when the folder exists afterwards.
    static bool makeFolder(const QString& path);
    // Creates the file empty with mode 0600 when missing (never truncates);
    // an existing file is made 0600. True when the file exists afterwards.
    static bool makeFile(const QString& path);
};
