/*
 * Checks the five built-in page themes: their keys, colours, flags, palettes and picture paths.
 * The themes sit in one map shared by all ThemeService instances, and the fixture fills it before
 * each test. Tables of member pointers let one loop read many PageStyle fields, both directly and
 * through the lookup by name. The colours are checked in two ways: all listed fields must parse as
 * colours, while a few spots are compared with exact values.
 */
#include "app/foundation/theme/ThemeService.h"

#include <gtest/gtest.h>

#include <QColor>

#include <utility>

namespace {

// Every colour field under the name the build-time recolouring asks for.
const std::pair<const char*, QString PageStyle::*> kColourFields[] = {
    {"extraColor1", &PageStyle::extraColor1},
    {"extraColor2", &PageStyle::extraColor2},
    {"extraColor3", &PageStyle::extraColor3},
    {"backgroundColor", &PageStyle::backgroundColor},
    {"extraColor4", &PageStyle::extraColor4},
    {"textColor", &PageStyle::textColor},
    {"linkColor", &PageStyle::linkColor},
    {"controlTextColor", &PageStyle::controlTextColor},
    {"markedTextColor", &PageStyle::markedTextColor},
    {"buttonTextColor", &PageStyle::buttonTextColor},
    {"buttonHoverTextColor", &PageStyle::buttonHoverTextColor},
    {"noteBorderColor", &PageStyle::noteBorderColor},
    {"menuBackgroundColor", &PageStyle::menuBackgroundColor},
    {"noteListTextColor", &PageStyle::noteListTextColor},
    {"noteListLabelColor", &PageStyle::noteListLabelColor},
    {"listLabelBackgroundColor", &PageStyle::listLabelBackgroundColor},
    {"dialogBorderColor", &PageStyle::dialogBorderColor},
    {"noteBackgroundColor", &PageStyle::noteBackgroundColor},
    {"listTextColor", &PageStyle::listTextColor},
    {"selectedBackgroundColor", &PageStyle::selectedBackgroundColor},
    {"selectedTextColor", &PageStyle::selectedTextColor},
    {"extraColor5", &PageStyle::extraColor5},
    {"extraColor6", &PageStyle::extraColor6},
    {"extraColor7", &PageStyle::extraColor7},
    {"panelBackgroundColor", &PageStyle::panelBackgroundColor},
    {"frameColor", &PageStyle::frameColor},
    {"extraColor8", &PageStyle::extraColor8},
    {"extraColor9", &PageStyle::extraColor9},
    {"listBackgroundColor", &PageStyle::listBackgroundColor},
    {"noteEditBorderColor", &PageStyle::noteEditBorderColor},
    {"extraColor10", &PageStyle::extraColor10},
    {"extraColor11", &PageStyle::extraColor11},
    {"buttonHoverBackgroundColor", &PageStyle::buttonHoverBackgroundColor},
    {"separatorColor", &PageStyle::separatorColor},
    {"borderColor", &PageStyle::borderColor},
    {"mindRootTextColor", &PageStyle::mindRootTextColor},
    {"mindRootBackgroundColor", &PageStyle::mindRootBackgroundColor},
    {"mindRootBorderColor", &PageStyle::mindRootBorderColor},
};

// A few cells of the colour table, one or more per theme, to catch a shifted
// row or column without keeping a second copy of the table.
struct Spot {
    // The theme's number from 1 to 5, turned into the map's string key by the fixture's theme().
    int theme;
    QString PageStyle::*field;
    const char* value;
};
// The comparison is exact, so letter case and blanks count: "#f68500" and "#F68500" would be
// different values here.
const Spot kSpots[] = {
    {1, &PageStyle::extraColor3, "#444444 "},  // the trailing space is part of the value
    {1, &PageStyle::borderColor, "#525252"},
    {2, &PageStyle::backgroundColor, "#FFFFFF"},
    {2, &PageStyle::extraColor10, "#f68500"},
    {3, &PageStyle::textColor, "#342d25"},
    {3, &PageStyle::noteBorderColor, "#f6b100"},
    {4, &PageStyle::linkColor, "#1E86E7"},
    {4, &PageStyle::listLabelBackgroundColor, "#C2E0C2"},
    {5, &PageStyle::backgroundColor, "#524540"},
    {5, &PageStyle::mindRootBackgroundColor, "#FDF6F4"},
    {5, &PageStyle::buttonHoverTextColor, "#BBBBBB"},
};

// The first palette belongs to theme 1 and the second to themes 2 to 5. Both are compared as whole
// vectors, so the order of the colours matters as well as their number.
const std::vector<QString> kPaletteA = {"#919191", "#818181", "#717171", "#616161", "#5A5A5A", "#515151"};
const std::vector<QString> kPaletteB = {"#458B00", "#73a7e7", "#b773e7", "#EE9A00", "#e77389", "#B22222"};

// Fills the shared theme map before each test through a temporary service. This works because the
// map outlives the instance and because repeating the initialisation leaves existing records in
// place. theme(i) looks up the record by its number as text, so theme(5) reads key "5"; a missing
// key gives a null pointer.
class ThemeServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeService().initTheme(); }
    static PageStyle* theme(int i) { return ThemeService::getPageStyleMap()->value(QString::number(i)); }
};

TEST_F(ThemeServiceTest, HoldsExactlyTheFiveKeysAndASecondInitKeepsThem) {
    // A copy of the map, not a reference: it keeps the old pointers for the comparison after the
    // second initialisation.
    QMap<QString, PageStyle*> before = *ThemeService::getPageStyleMap();
    // QMap returns its keys in sorted order, so this list checks both that no key is missing and
    // that there is no extra one.
    EXPECT_EQ(before.keys(), (QStringList{"1", "2", "3", "4", "5"}));
    ThemeService other;
    other.initTheme();
    // The values are pointers, so equality means the same objects and not just equal contents.
    EXPECT_EQ(*other.getPageStyleMap(), before);  // same records, not rebuilt
}

TEST_F(ThemeServiceTest, EveryColourIsSetAndReadableByItsName) {
    for (int i = 1; i <= 5; ++i) {
        const PageStyle* style = theme(i);
        // Asserted before the loop below, which would otherwise dereference a null record.
        ASSERT_NE(style, nullptr);
        for (const auto& [name, field] : kColourFields) {
            // Trimmed because a value may carry a blank that QColor does not parse: theme 1 has
            // "#444444 " in extraColor3. The lookup by name below is still held to the untrimmed
            // text.
            EXPECT_TRUE(QColor((style->*field).trimmed()).isValid())
                << "theme " << i << " " << name << " " << (style->*field).toStdString();
            // The build-time recolouring reads the same field through its name.
            EXPECT_EQ(ThemeService::colorByName(*style, name), style->*field) << "theme " << i << " " << name;
        }
    }
    // buttonIcon is a real field but holds a picture path, so the colour lookup must treat it like
    // an unknown name and return a null string.
    EXPECT_TRUE(ThemeService::colorByName(*theme(1), "buttonIcon").isNull());
    EXPECT_TRUE(ThemeService::colorByName(*theme(1), "noSuchColour").isNull());
}

TEST_F(ThemeServiceTest, SpotColoursOfEachTheme) {
    for (const Spot& spot : kSpots) {
        // Applies the spot's member pointer to the theme's record, so the first row reads
        // extraColor3 of theme 1.
        EXPECT_EQ(theme(spot.theme)->*spot.field, QString(spot.value)) << "theme " << spot.theme << " " << spot.value;
    }
}

TEST_F(ThemeServiceTest, FlagsPalettesAndPictures) {
    for (int i = 1; i <= 5; ++i) {
        const PageStyle* style = theme(i);
        // Adds the theme's number to the failures below, which do not name it themselves.
        SCOPED_TRACE(i);
        EXPECT_EQ(style->id, QString::number(i));
        // Theme 1 alone is the e-ink one, and it also has its own palette and note mark.
        EXPECT_EQ(style->isEInk, i == 1);
        // Theme 5 alone is dark. The field is compared as a number, 1 or 0.
        EXPECT_EQ(style->isDark, i == 5 ? 1 : 0);
        EXPECT_EQ(style->extraNumber, 0);
        EXPECT_EQ(style->highlightColors, i == 1 ? kPaletteA : kPaletteB);
        EXPECT_EQ(style->noteMarkImage,
                  i == 1 ? ":/reader/reader/ink_note_label.png" : ":/reader/reader/noteid.png");
        // Themes 1 to 4 have no switch picture. QString treats null and empty as equal here, so an
        // unset field passes too.
        EXPECT_EQ(style->switchButtonImage, i == 5 ? ":/reader/reader/moon.png" : "");
        EXPECT_EQ(style->buttonIcon, ":/reader/reader/button");
        EXPECT_EQ(style->catalogListIcon, ":/reader/reader/directory_list");
        EXPECT_EQ(style->noteListIcon, ":/reader/reader/note_list");
        EXPECT_EQ(style->bookmarkListIcon, ":/reader/reader/bookmark_list");
        EXPECT_EQ(style->bookmarkAddIcon, ":/reader/reader/bookmark_add");
        EXPECT_EQ(style->dropDownIcon, ":/reader/reader/compox_down");
        EXPECT_EQ(style->fontSizeIcon, ":/reader/reader/font_size");
        EXPECT_EQ(style->lineSpaceIcon, ":/reader/reader/linespace");
        EXPECT_EQ(style->pageIcon, ":/reader/reader/page");
        EXPECT_EQ(style->pageDoubleIcon, ":/reader/reader/pageDoubleIcon");
    }
}

}  // namespace
