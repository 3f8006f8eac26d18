/*
 * Checks how the operating system's product type becomes one of the service's names, and what the
 * service reports about separator, language and clipboard. The expectations without an override
 * hold for a Linux run. Overrides change the reported name for the length of a scope, so they must
 * be destroyed in reverse order of creation. The clipboard test needs a running QGuiApplication.
 */
#include "app/foundation/system/SystemService.h"
#include "tests/support/qt/OSNameOverride.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

TEST(SystemServiceTest, ProductTypesMapExactlyToTheThreeNames) {
    // The match is exact and case-sensitive: "macos" gives MAC but "MacOS" gives UnKnow, as do the
    // empty string and a Linux distribution's name.
    const struct { const char* productType; QString expected; } cases[] = {
        {"osx", SystemService::MAC},       {"macos", SystemService::MAC},
        {"windows", SystemService::Windows}, {"debian", SystemService::UnKnow},
        {"MacOS", SystemService::UnKnow},  {"Windows", SystemService::UnKnow},
        {"", SystemService::UnKnow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemService::osNameForProductType(QString::fromLatin1(c.productType)), c.expected)
            << c.productType;
    // The spelling of these values is pinned as well, mixed case included, so code comparing
    // against the literal text keeps working.
    EXPECT_EQ(SystemService::MAC, QStringLiteral("MAC"));
    EXPECT_EQ(SystemService::Windows, QStringLiteral("WINDOWS"));
    EXPECT_EQ(SystemService::Linux, QStringLiteral("Linux"));
    EXPECT_EQ(SystemService::UnKnow, QStringLiteral("UnKnow"));
}

TEST(SystemServiceTest, LinuxReportsUnknownAndSlash) {
    // On Linux the name is UnKnow, not the Linux constant.
    EXPECT_EQ(SystemService::getOSName(), SystemService::UnKnow);
    EXPECT_EQ(SystemService::getSeparator(), QStringLiteral("/"));
}

TEST(SystemServiceTest, OverrideIsScopedAndNests) {
    {
        OSNameOverride windows(SystemService::Windows);
        EXPECT_EQ(SystemService::getOSName(), SystemService::Windows);
        // The separator stays a slash even while the name says Windows.
        EXPECT_EQ(SystemService::getSeparator(), QStringLiteral("/"));
        {
            OSNameOverride mac(SystemService::MAC);
            EXPECT_EQ(SystemService::getOSName(), SystemService::MAC);
        }
        // The inner override puts back the value it found, not the system's own name.
        EXPECT_EQ(SystemService::getOSName(), SystemService::Windows);
    }
    EXPECT_EQ(SystemService::getOSName(), SystemService::UnKnow);
}

TEST(SystemServiceTest, CopyPutsTextOnTheClipboard) {
    SystemService::copy(QStringLiteral("复制 this"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), QStringLiteral("复制 this"));
}

TEST(SystemServiceTest, LanguageIsAnEnglishName) {
    const QString language = SystemService::getOSLanguage();
    EXPECT_FALSE(language.isEmpty());
    EXPECT_EQ(language, QLocale::languageToString(QLocale::system().language()));
}
