/*
 * Reads the reading window's service settings into one Values record and answers each accessor
 * from a snapshot of it. webSearch goes further and builds a complete search address from the
 * stored page and the given text. reload and forget act on the shared snapshot, so they concern
 * all the values together.
 */
#include "app/foundation/http/ReaderNetworkSettings.h"

#include "app/foundation/http/AppSettingsSnapshot.h"

#include <QUrlQuery>

namespace {

// The two base addresses have no initialiser and stay empty until one is stored; the other values
// start from the Default constants.
struct Values {
    QString noteBaseUrl;
    QString noteAppId = QString::fromLatin1(ReaderNetworkSettings::DefaultNoteAppId);
    QString noteAppKey = QString::fromLatin1(ReaderNetworkSettings::DefaultNoteAppKey);
    QString translationBaseUrl;
    QString translationAppId = QString::fromLatin1(ReaderNetworkSettings::DefaultTranslationAppId);
    QString translationKey = QString::fromLatin1(ReaderNetworkSettings::DefaultTranslationKey);
    QString webSearchUrl = QString::fromLatin1(ReaderNetworkSettings::DefaultWebSearchUrl);
};

// A stored value replaces the default; an unset one leaves it.
void read(ConfigBaseService& settings, Values* v) {
    auto take = [&settings](const QString& key, QString* value) {
        const QString stored = settings.getStringValueByName(key);
        // An empty stored text counts as unset, so storing one brings the default back rather than
        // blanking the value.
        if (!stored.isEmpty()) *value = stored;
    };
    take(ReaderNetworkSettings::NoteBaseUrlKey, &v->noteBaseUrl);
    take(ReaderNetworkSettings::NoteAppIdKey, &v->noteAppId);
    take(ReaderNetworkSettings::NoteAppKeyKey, &v->noteAppKey);
    take(ReaderNetworkSettings::TranslationBaseUrlKey, &v->translationBaseUrl);
    take(ReaderNetworkSettings::TranslationAppIdKey, &v->translationAppId);
    take(ReaderNetworkSettings::TranslationKeyKey, &v->translationKey);
    take(ReaderNetworkSettings::WebSearchUrlKey, &v->webSearchUrl);
}

// The key constants that read uses are defined below and may be initialised after this object, so
// nothing may ask for these settings during static initialisation.
AppSettingsSnapshot<Values> snapshot(read);

Values current() { return snapshot.current(); }

}  // namespace

// Settings are looked up by these texts, so renaming one makes the value stored under the old name
// fall back to its default.
const QString ReaderNetworkSettings::NoteBaseUrlKey = QStringLiteral("NoteBaseUrl");
const QString ReaderNetworkSettings::NoteAppIdKey = QStringLiteral("NoteAppId");
const QString ReaderNetworkSettings::NoteAppKeyKey = QStringLiteral("NoteAppKey");
const QString ReaderNetworkSettings::TranslationBaseUrlKey = QStringLiteral("TranslationBaseUrl");
const QString ReaderNetworkSettings::TranslationAppIdKey = QStringLiteral("TranslationAppId");
const QString ReaderNetworkSettings::TranslationKeyKey = QStringLiteral("TranslationKey");
const QString ReaderNetworkSettings::WebSearchUrlKey = QStringLiteral("WebSearchUrl");

const char* const ReaderNetworkSettings::DefaultNoteAppId = "lumenary-reader";
const char* const ReaderNetworkSettings::DefaultNoteAppKey = "lumenary-reader-key";
const char* const ReaderNetworkSettings::DefaultTranslationAppId = "71635298457610983";
const char* const ReaderNetworkSettings::DefaultTranslationKey = "Xv7Rq2Lm9Kp4Wz6Tn3Bc";
const char* const ReaderNetworkSettings::DefaultWebSearchUrl = "https://www.baidu.com/s";

QString ReaderNetworkSettings::noteBaseUrl() { return current().noteBaseUrl; }
QString ReaderNetworkSettings::noteAppId() { return current().noteAppId; }
QString ReaderNetworkSettings::noteAppKey() { return current().noteAppKey; }
QString ReaderNetworkSettings::translationBaseUrl() { return current().translationBaseUrl; }
QString ReaderNetworkSettings::translationAppId() { return current().translationAppId; }
QString ReaderNetworkSettings::translationKey() { return current().translationKey; }

QUrl ReaderNetworkSettings::webSearch(const QString& text) {
    QUrl url(current().webSearchUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QUrl();
    // The text is one value, whatever "&", "#" or "%" it holds.
    QUrlQuery query(url);
    // A "wd" already in the stored page is removed so that the result holds just one. Other items
    // stay: a page ending in ?ie=utf-8&wd=old keeps its ie.
    query.removeAllQueryItems(QStringLiteral("wd"));
    // QUrlQuery reads a percent sequence in a value as already encoded, so each "%" is first
    // written as "%25". Without that, a search for 50%41 would turn into one for 50A. The
    // replacement runs on a copy because text is const.
    query.addQueryItem(QStringLiteral("wd"), QString(text).replace(QLatin1Char('%'), QStringLiteral("%25")));
    url.setQuery(query);
    return url;
}

void ReaderNetworkSettings::reload() { snapshot.reload(); }

void ReaderNetworkSettings::forget() { snapshot.forget(); }
