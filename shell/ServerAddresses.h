#pragma once

#include <QString>

// Points every server address of the application at one host that serves
// them all under fixed paths, as the stand-in servers do: the API server
// (/app), the upload host (/upload), the resource host (/resource/) and the
// web site (/site). Written into the application settings and read again.
class ServerAddresses {
public:
    // False (and nothing written) unless root is an http(s) address without
    // a query or fragment.
    static bool pointAllAt(const QString& root);
};
