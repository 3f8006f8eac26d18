#include "shell/start/PicturePluginStart.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The splash's picture is read by the built-in PNG reader alone, whatever the
// file is called.
TEST(PicturePluginStartTest, APngIsReadWithTheFormatPluginsLeftAlone) {
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QTemporaryDir folder;
    for (const QString& name : {QStringLiteral("splash.png"), QStringLiteral("splash")}) {
        const QString path = folder.path() + "/" + name;
        ASSERT_TRUE(picture.save(path, "PNG"));
        const QImage read = PicturePluginStart::readPng(path);
        ASSERT_FALSE(read.isNull()) << name.toStdString();
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture) << name.toStdString();
    }
    EXPECT_TRUE(PicturePluginStart::readPng(folder.path() + "/missing.png").isNull());
}
