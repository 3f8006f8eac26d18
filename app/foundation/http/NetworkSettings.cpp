/*
 * Reads the request layer's settings into one Values record and answers each accessor from a
 * snapshot of it. The record keeps the units of the stored settings; the accessors turn seconds
 * into milliseconds and KiB or MiB into bytes. reload and forget act on that one snapshot, so they
 * concern all the values together.
 */
#include "app/foundation/http/NetworkSettings.h"

#include "app/foundation/http/AppSettingsSnapshot.h"

#include <QDebug>
#include <QHostAddress>
#include <QUrl>

#include <algorithm>

namespace {

// The bounds start at their defaults, which read leaves alone when a stored number is not
// positive; the two texts start empty.
struct Values {
    QString apiBaseUrl;
    QString signingString;
    int timeoutSeconds = NetworkSettings::DefaultTimeoutSeconds;
    int apiDeadlineSeconds = NetworkSettings::DefaultApiDeadlineSeconds;
    int downloadDeadlineSeconds = NetworkSettings::DefaultDownloadDeadlineSeconds;
    int apiReplyLimitKiB = NetworkSettings::DefaultApiReplyLimitKiB;
    int apiListReplyLimitMiB = NetworkSettings::DefaultApiListReplyLimitMiB;
    int downloadLimitMiB = NetworkSettings::DefaultDownloadLimitMiB;
};

// Unset, there is no address (nothing leaves the machine), no signing string
// and the default bounds.
void read(ConfigBaseService& settings, Values* v) {
    v->apiBaseUrl = settings.getStringValueByName(NetworkSettings::ApiBaseUrlKey);
    v->signingString = settings.getStringValueByName(NetworkSettings::SigningStringKey);
    auto positive = [&settings](const QString& key, int* value) {
        // Bounded so that seconds and MiB still fit an int in milliseconds and KiB.
        const int stored = settings.getIntegerValueByName(key);
        // At the cap, 2000000 seconds make 2000000000 ms, still below the int limit of 2147483647.
        // A stored 0 or negative number leaves the default in place.
        if (stored > 0) *value = std::min(stored, 2000000);
    };
    positive(NetworkSettings::TimeoutSecondsKey, &v->timeoutSeconds);
    positive(NetworkSettings::ApiDeadlineSecondsKey, &v->apiDeadlineSeconds);
    positive(NetworkSettings::DownloadDeadlineSecondsKey, &v->downloadDeadlineSeconds);
    positive(NetworkSettings::ApiReplyLimitKiBKey, &v->apiReplyLimitKiB);
    positive(NetworkSettings::ApiListReplyLimitMiBKey, &v->apiListReplyLimitMiB);
    positive(NetworkSettings::DownloadLimitMiBKey, &v->downloadLimitMiB);

    const QUrl url(v->apiBaseUrl);
    if (url.scheme() == QLatin1String("http") && !QHostAddress(url.host()).isLoopback()
        && url.host() != QLatin1String("localhost"))
        qWarning() << "API base address is plain http: requests and their tokens travel unencrypted";
}

// read uses the key constants defined further down, which may be initialised after this object, so
// the settings must not be read during static initialisation.
AppSettingsSnapshot<Values> snapshot(read);

Values current() { return snapshot.current(); }

}  // namespace

// These texts are the names the values are looked up by: changing one leaves a value stored under
// the old name unread. Some differ from their constant, such as "ApiSigningString" and
// "TransferTimeoutSeconds".
const QString NetworkSettings::ApiBaseUrlKey = QStringLiteral("ApiBaseUrl");
const QString NetworkSettings::SigningStringKey = QStringLiteral("ApiSigningString");
const QString NetworkSettings::TimeoutSecondsKey = QStringLiteral("TransferTimeoutSeconds");
const QString NetworkSettings::ApiDeadlineSecondsKey = QStringLiteral("ApiDeadlineSeconds");
const QString NetworkSettings::DownloadDeadlineSecondsKey = QStringLiteral("DownloadDeadlineSeconds");
const QString NetworkSettings::ApiReplyLimitKiBKey = QStringLiteral("ApiReplyLimitKiB");
const QString NetworkSettings::ApiListReplyLimitMiBKey = QStringLiteral("ApiListReplyLimitMiB");
const QString NetworkSettings::DownloadLimitMiBKey = QStringLiteral("DownloadLimitMiB");

QString NetworkSettings::apiBaseUrl() { return current().apiBaseUrl; }
QString NetworkSettings::signingString() { return current().signingString; }
int NetworkSettings::transferTimeoutMs() { return current().timeoutSeconds * 1000; }
int NetworkSettings::apiDeadlineMs() { return current().apiDeadlineSeconds * 1000; }
int NetworkSettings::downloadDeadlineMs() { return current().downloadDeadlineSeconds * 1000; }
// The widening comes before the multiplication in all three limits: the default download limit of
// 2048 MiB is 2147483648 bytes, one more than a 32-bit int holds.
qint64 NetworkSettings::apiReplyLimitBytes() { return qint64(current().apiReplyLimitKiB) * 1024; }
qint64 NetworkSettings::apiListReplyLimitBytes() { return qint64(current().apiListReplyLimitMiB) * 1024 * 1024; }
qint64 NetworkSettings::downloadLimitBytes() { return qint64(current().downloadLimitMiB) * 1024 * 1024; }

void NetworkSettings::reload() { snapshot.reload(); }

void NetworkSettings::forget() { snapshot.forget(); }
