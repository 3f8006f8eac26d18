#include "reader/engine/config/ConfigCoreService.h"

#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

TEST(ConfigCoreServiceMemoryTest, StressColoursByKind) {
    QThreadPool pool;
    ConfigCoreService settings("7", "42", &pool);
    settings.setStressColor(StressUnderline, "#111111");
    settings.setStressColor(StressHighlight, "#222222");
    settings.setStressColor(StressHighlightNote, "#333333");
    settings.setStressColor(StressWaveLine, "#444444");  // no colour of its own

    EXPECT_EQ(settings.getStressColor(StressHighlight), "#222222");
    EXPECT_EQ(settings.getStressColor(StressHighlightNote), "#333333");
    for (StressType other : {StressUnderline, StressBookmark, StressWaveLine, StressSearchHit})
        EXPECT_EQ(settings.getStressColor(other), "#111111") << other;
    EXPECT_EQ(settings.makeStressColorKey(StressHighlightNote), "7_42_5");
}

TEST(ConfigCoreServiceMemoryTest, FontNameFallsBackToTheDefaultFont) {
    QThreadPool pool;
    ConfigCoreService settings("7", "42", &pool);
    settings.setDefaultFontName("WenQuanYi Micro Hei");
    EXPECT_EQ(settings.getFontName(), "WenQuanYi Micro Hei");
    settings.setFontName("Noto Serif");
    settings.setFontName("");
    settings.setFontName(QString());
    EXPECT_EQ(settings.getFontName(), "Noto Serif");
}

TEST(ConfigCoreServiceMemoryTest, InstanceIsTheNewestLivingSettings) {
    QThreadPool pool;
    ConfigCoreService first("7", "1", &pool);
    EXPECT_EQ(ConfigCoreService::getInstance(), &first);
    {
        ConfigCoreService second("7", "2", &pool);
        EXPECT_EQ(ConfigCoreService::getInstance(), &second);
    }
    // The newest one is gone: nothing dangles.
    EXPECT_EQ(ConfigCoreService::getInstance(), nullptr);
}

}  // namespace
