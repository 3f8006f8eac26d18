#pragma once

#include <QString>

// One text of the application settings (owner "app", group "appConfig"),
// read when asked, so a changed setting takes effect at once.
class AppSetting {
public:
    // Empty when unset.
    static QString text(const QString& key);
};
