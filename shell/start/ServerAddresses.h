#pragma once

#include <QString>

// Points every server address of the application at one host that serves
// them all under fixed paths, as the stand-in servers do: the API server
// (/app), the upload host (/upload), the resource host (/resource/), the web
// site (/site), the note server (/note) and the translation service
// (/translate). Written into the application settings, read at their next use.
class ServerAddresses {
public:
    // False (and nothing written) unless root is an http(s) address without
    // a query or fragment.
    static bool pointAllAt(const QString& root);
};
