/*
 * Compares the resources built into the program with what the sources and the themes ask for. One
 * test scans the source text for resource paths, others build picture names from the theme styles,
 * and the rest open the files to check their content. The theme tests call initTheme() first,
 * because they read the styles from a map reached through a static call. The source tree has to be
 * present at run time, since the scan and the template test read from it.
 */
#include "app/foundation/theme/ThemeService.h"

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The walk covers everything registered under ":/", including what linked libraries add, so the
// loading test below covers their PNGs too.
QStringList allResources() {
    QStringList paths;
    QDirIterator it(":/", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    return paths;
}

// Every ":/…" text written in the application's sources. Tests are left out:
// they name missing paths on purpose.
QStringList namedResourcePaths() {
    // The group captures the path without its quotes. A text with a space in it does not match at
    // all, because the closing quote must follow directly after the path.
    static const QRegularExpression literal(R"re("(:/[^"\s]*)")re");
    QStringList named;
    // Only these folders are scanned, so the paths named in a new source folder go unchecked until
    // it is added here.
    for (const char* folder : {"app", "reader", "shell", "mindmap", "account", "library"}) {
        QDirIterator it(QString(LUMENARY_SOURCE_DIR) + "/" + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) continue;
            auto matches = literal.globalMatch(QString::fromUtf8(file.readAll()));
            while (matches.hasNext()) named << matches.next().captured(1);
        }
    }
    // A path named in several sources is checked and reported once.
    named.removeDuplicates();
    return named;
}

TEST(ResourcePresenceTest, EveryPathTheCodeNamesIsAResource) {
    const QStringList resources = allResources();
    const QStringList named = namedResourcePaths();
    ASSERT_FALSE(named.isEmpty());  // the themes name pictures, so the scan must find them
    // A dot followed by letters or digits at the end marks a whole file name, as in
    // ":/reader/reader/bookmark_selected.png". Anything else counts as a prefix and needs only one
    // resource that begins with it.
    static const QRegularExpression complete(R"(\.[A-Za-z0-9]+$)");
    for (const QString& path : named) {
        if (complete.match(path).hasMatch()) {
            EXPECT_TRUE(resources.contains(path)) << qPrintable(path);
        } else {
            // A prefix completed at run time: some resource must start with it.
            const bool found = std::any_of(resources.begin(), resources.end(),
                                           [&](const QString& r) { return r.startsWith(path); });
            EXPECT_TRUE(found) << "no resource starts with " << qPrintable(path);
        }
    }
}

TEST(ResourcePresenceTest, EveryThemeHasItsWholePictureFamilies) {
    // The temporary object is gone after this line, but the map it fills is reached statically and
    // stays usable.
    ThemeService().initTheme();
    for (PageStyle* style : *ThemeService::getPageStyleMap()) {
        // Each family is a stem and its variants, joined with no separator: "_less" brings its own
        // underscore, "Single" has none. For a style with id 3 the first gives the stem plus
        // "_less_3.png" and "_less_3_selected.png".
        const QList<QPair<QString, QStringList>> families = {
            {style->buttonIcon, {""}},        {style->catalogListIcon, {""}}, {style->noteListIcon, {""}},
            {style->bookmarkListIcon, {""}},  {style->bookmarkAddIcon, {""}}, {style->dropDownIcon, {""}},
            {style->fontSizeIcon, {""}},      {style->lineSpaceIcon, {"_less", "_middle", "_more"}},
            {style->pageIcon, {"Single", "Double"}},
        };
        for (const auto& family : families) {
            for (const QString& variant : family.second) {
                const QString stem = family.first + variant + "_" + style->id;
                EXPECT_TRUE(QFile::exists(stem + ".png")) << qPrintable(stem);
                EXPECT_TRUE(QFile::exists(stem + "_selected.png")) << qPrintable(stem);
            }
        }
        EXPECT_TRUE(QFile::exists(style->pageDoubleIcon + "_" + style->id + ".png"));
        EXPECT_TRUE(QFile::exists(style->noteMarkImage));
        // A style may go without this picture, but one that names it must supply 14x14 pixels.
        if (!style->switchButtonImage.isEmpty()) {
            EXPECT_EQ(QImage(style->switchButtonImage).size(), QSize(14, 14));
        }
    }
    EXPECT_TRUE(QFile::exists(":/reader/reader/bookmark_selected.png"));
}

// A resource can exist and still be damaged or of the wrong type, so each PNG is decoded here.
TEST(ResourcePresenceTest, EveryPictureLoads) {
    for (const QString& path : allResources()) {
        if (path.endsWith(".png")) {
            EXPECT_FALSE(QImage(path).isNull()) << qPrintable(path);
        }
    }
}

// Only fully opaque pixels count, since smoothed edges are partly transparent. Alpha is masked out
// of the comparison. A colour text that does not parse gives black, so the search would then be
// for black.
bool hasColour(const QImage& image, const QString& colour) {
    const QRgb wanted = QColor(colour.trimmed()).rgb();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            if (qAlpha(p) == 255 && (p & 0xFFFFFF) == (wanted & 0xFFFFFF)) return true;
        }
    }
    return false;
}

TEST(ResourcePresenceTest, ThemePicturesTakeTheirThemesColours) {
    ThemeService().initTheme();
    for (const QString key : {"3", "5"}) {
        // value() gives a null pointer for an unknown key, so themes 3 and 5 must exist before the
        // style is used below.
        const PageStyle* style = ThemeService::getPageStyleMap()->value(key);
        const QImage plain(":/reader/reader/directory_list_" + key + ".png");
        const QImage selected(":/reader/reader/directory_list_" + key + "_selected.png");
        EXPECT_TRUE(hasColour(plain, style->controlTextColor)) << qPrintable(key);
        // This can hold together with the check above only while the theme's control text and link
        // colours differ.
        EXPECT_FALSE(hasColour(plain, style->linkColor)) << qPrintable(key);
        EXPECT_TRUE(hasColour(selected, style->linkColor)) << qPrintable(key);
    }
    EXPECT_EQ(QImage(":/reader/reader/directory_list_3.png").size(), QSize(24, 24));  // the default size
}

// Both files are opened without text mode, so the comparison is byte for byte and even changed
// line endings would fail it.
TEST(ResourcePresenceTest, TemplateIsEmbeddedAsItIs) {
    QFile embedded(":/resource/resource/xhtml.temp");
    QFile source(QString(LUMENARY_SOURCE_DIR) + "/resources/xhtml.temp");
    ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(embedded.readAll(), source.readAll());
}

}  // namespace
