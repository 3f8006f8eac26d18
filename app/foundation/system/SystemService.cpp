/*
 * Answers questions about the platform through the toolkit; in getOSName a non-empty
 * osNameOverride wins over the detected product type.
 */
#include "app/foundation/system/SystemService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QSysInfo>

const QString SystemService::Windows = QStringLiteral("WINDOWS");
const QString SystemService::MAC = QStringLiteral("MAC");
const QString SystemService::Linux = QStringLiteral("Linux");
const QString SystemService::UnKnow = QStringLiteral("UnKnow");

QString SystemService::osNameOverride;

QString SystemService::getOSName() {
    if (!osNameOverride.isEmpty()) return osNameOverride;
    return osNameForProductType(QSysInfo::productType());
}

QString SystemService::osNameForProductType(const QString& productType) {
    // The toolkit's name for macOS depends on its version, hence the two spellings.
    if (productType == QLatin1String("osx") || productType == QLatin1String("macos")) return MAC;
    if (productType == QLatin1String("windows")) return Windows;
    // Linux ends here as well, since the toolkit reports the distribution's name, such as
    // "ubuntu".
    return UnKnow;
}

QString SystemService::getSeparator() {
    return QStringLiteral("/");
}

QString SystemService::getOSLanguage() {
    return QLocale::languageToString(QLocale::system().language());
}

void SystemService::copy(const QString& text) {
    // This is the clipboard of explicit copy and paste, not the X11 mouse selection.
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
