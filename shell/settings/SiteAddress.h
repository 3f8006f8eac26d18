#pragma once

#include <QString>
#include <QUrl>

// The web site's pages, under the base address stored in the application
// settings (owner "app", group "appConfig", SiteBaseUrlKey).
class SiteAddress {
public:
    static const QString SiteBaseUrlKey;

    // The base address followed by the path; an invalid address when the base
    // is unset or not http(s), so nothing else is ever handed to the browser.
    static QUrl page(const QString& path);
    // True for an http(s) address on the site's host: the only outside
    // addresses (a message page named by the server) the browser is handed.
    static bool isOnSite(const QUrl& url);
};
