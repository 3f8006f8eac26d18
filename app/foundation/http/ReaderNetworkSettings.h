#pragma once

#include <QString>
#include <QUrl>

// Where the reading window's requests go and what they carry, read from the
// application settings like NetworkSettings: the note server's base address
// with the application id and key it checks, the translation service's base
// address with its id and signing key, and the web-search page. Read on first
// use; the ids and keys are never logged or shown. Without an address (the
// default for both servers) nothing is sent and the reader is told.
class ReaderNetworkSettings {
public:
    static const QString NoteBaseUrlKey;
    static const QString NoteAppIdKey;
    static const QString NoteAppKeyKey;
    static const QString TranslationBaseUrlKey;
    static const QString TranslationAppIdKey;
    static const QString TranslationKeyKey;
    // A search page whose query key is "wd", e.g. "https://www.baidu.com/s".
    static const QString WebSearchUrlKey;

    static const char* const DefaultNoteAppId;
    static const char* const DefaultNoteAppKey;
    static const char* const DefaultTranslationAppId;
    static const char* const DefaultTranslationKey;
    static const char* const DefaultWebSearchUrl;

    static QString noteBaseUrl();
    static QString noteAppId();
    static QString noteAppKey();
    static QString translationBaseUrl();
    static QString translationAppId();
    static QString translationKey();
    // The search page with the text as its "wd" query value, percent-encoded;
    // an invalid address when the page is not http(s).
    static QUrl webSearch(const QString& text);

    static void reload();
    // Read again at their next use: for a writer that may come before any
    // reader, so that they are read once.
    static void forget();
};
