// A server's kit key file goes into the application settings whole, or not at all.
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/CloudSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The QFile is closed, and its buffer flushed, when it goes out of scope on return, so whoever
// opens the returned path finds the whole text.
QString write(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

TEST(CloudKeyFile, TheKeyPairAndBucketGoIntoTheSettingsWholeOrNotAtAll) {
    QTemporaryDir dir;
    EXPECT_FALSE(CloudSettings::adoptKeyFile(dir.filePath("missing.conf")));
    // One name is absent here; in the next file all three are present but CloudSecretKey has
    // nothing after its equals sign. Both count as a missing value.
    EXPECT_FALSE(CloudSettings::adoptKeyFile(write(dir, "partial.conf", "CloudAccessKey=a\nCloudBucket=b\n")));
    EXPECT_FALSE(CloudSettings::adoptKeyFile(write(dir, "empty-value.conf", "CloudAccessKey=a\nCloudSecretKey=\nCloudBucket=b\n")));
    EXPECT_TRUE(CloudSettings::accessKey().isEmpty()) << "nothing stored from a file that lacks a value";

    // Comment line, CRLF ends and spaces around the equals sign must all be tolerated. Only the
    // first equals sign separates: "CloudSecretKey = sk=2" gives "sk=2".
    ASSERT_TRUE(CloudSettings::adoptKeyFile(
        write(dir, "cloudkit.conf", "# made by the server\r\nCloudAccessKey=ak-1\r\nCloudSecretKey = sk=2\r\n"
                                    "CloudBucket=books\r\nCloudUploadHost=http://elsewhere.example\r\n")));
    EXPECT_EQ(CloudSettings::accessKey(), QStringLiteral("ak-1"));
    EXPECT_EQ(CloudSettings::secretKey(), QStringLiteral("sk=2"));
    EXPECT_EQ(CloudSettings::bucket(), QStringLiteral("books"));
    EXPECT_TRUE(CloudSettings::uploadHost().isEmpty()) << "only the three names are taken";

    // The stored values would outlast this test, so they are deleted again. The reload comes last,
    // so that it finds them gone.
    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    for (const QString& name : {CloudSettings::AccessKeyKey, CloudSettings::SecretKeyKey, CloudSettings::BucketKey})
        settings.deleteValueByName(name);
    CloudSettings::reload();
}

}  // namespace
