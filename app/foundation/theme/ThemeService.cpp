/*
 * Fills five PageStyle records from one table of colours and hands them out through a shared map.
 * initTheme creates the records while the map is empty, and makeTheme leaves their values to
 * restoreThemes, so the first build and later resets run the same code. A reset, also registered
 * with ProcessState during static initialisation, overwrites the records in place, which keeps
 * pointers to them valid. Until initTheme has run, the map holds no theme to read.
 */
#include "app/foundation/theme/ThemeService.h"

#include "app/foundation/util/ProcessState.h"

#include <array>

// Starts empty: initTheme takes that as the sign that the themes are still to be built.
QMap<QString, PageStyle*>* ThemeService::pageStyleMap = new QMap<QString, PageStyle*>();
// The themes stay where they are (pages and painters hold them); a reset only
// undoes changes to their fields.
static const bool themesReset = (ProcessState::registerReset(&ThemeService::restoreThemes), true);

namespace {

// The order matters: position i here goes with column i of each row in kColors, so "5" takes the
// last column. The loop in restoreThemes counts to a literal 5, which must match this list and the
// width of ColorRow::values.
const char* const kKeys[] = {"1", "2", "3", "4", "5"};

// One colour field and its value in the themes "1" to "5".
struct ColorRow {
    // Must equal the field's own name, as colorByName finds the row by this text.
    const char* name;
    // A pointer to member lets one loop assign all the table's fields, and lets colorByName read
    // one without a branch per field.
    QString PageStyle::*field;
    std::array<const char*, 5> values;
};

// A colour field left out of this table is empty after a reset, and colorByName does not find it.
// A row with fewer than five values still compiles, but the absent ones are null pointers and give
// null colours.
const ColorRow kColors[] = {
    {"extraColor1", &PageStyle::extraColor1, {"#D5D5D5", "#D5D5D5", "#f5eee6", "#e6f4e7", "#524540"}},
    {"extraColor2", &PageStyle::extraColor2, {"#111111", "#111111", "#342d25", "#293a27", "#d5c2ba"}},
    // The trailing blank of the e-ink value is part of the theme; style sheets accept it.
    {"extraColor3", &PageStyle::extraColor3, {"#444444 ", "#FFFFFF", "#866845", "#3B772D", "#3383A4"}},
    {"backgroundColor", &PageStyle::backgroundColor, {"#F5F5F5", "#FFFFFF", "#f5eee6", "#e6f4e7", "#524540"}},
    {"extraColor4", &PageStyle::extraColor4, {"#b5b5b5", "#ededed", "#e4d6c6", "#c9e4cb", "#312a27"}},
    {"textColor", &PageStyle::textColor, {"#111111", "#111111", "#342d25", "#293a27", "#d5c2ba"}},
    {"linkColor", &PageStyle::linkColor, {"#13569A", "#13569A", "#13569A", "#1E86E7", "#1B67B5"}},
    {"controlTextColor", &PageStyle::controlTextColor, {"#030303", "#030303", "#342d25", "#030303", "#d5c2ba"}},
    {"markedTextColor", &PageStyle::markedTextColor, {"#434343", "#434343", "#342d25", "#293a27", "#d5c2ba"}},
    {"buttonTextColor", &PageStyle::buttonTextColor, {"#111111", "#616161", "#616161", "#414141", "#EFEFEF"}},
    {"buttonHoverTextColor", &PageStyle::buttonHoverTextColor, {"#000000", "#000000", "#000000", "#000000", "#BBBBBB"}},
    {"noteBorderColor", &PageStyle::noteBorderColor, {"#A7A7A7", "#A7A7A7", "#f6b100", "#6ccad2", "#8B4513"}},
    {"menuBackgroundColor", &PageStyle::menuBackgroundColor, {"#E9E9E9", "#E9E9E9", "#f5eee6", "#e6f4e7", "#524540"}},
    {"noteListTextColor", &PageStyle::noteListTextColor, {"#111111", "#111111", "#999999", "#999999", "#d5c2ba"}},
    {"noteListLabelColor", &PageStyle::noteListLabelColor, {"#434343", "#434343", "#434343", "#434343", "#B1B1B1"}},
    {"listLabelBackgroundColor", &PageStyle::listLabelBackgroundColor, {"#b5b5b5", "#ededed", "#e4d6c6", "#C2E0C2", "#312a27"}},
    {"dialogBorderColor", &PageStyle::dialogBorderColor, {"#E9E9E9", "#E9E9E9", "#f5eee6", "#e6f4e7", "#524540"}},
    {"noteBackgroundColor", &PageStyle::noteBackgroundColor, {"#E9E9E9", "#E9E9E9", "#e0ccb6", "#9ed0a2", "#312a27"}},
    {"listTextColor", &PageStyle::listTextColor, {"#111111", "#111111", "#434343", "#434343", "#d5c2ba"}},
    {"selectedBackgroundColor", &PageStyle::selectedBackgroundColor, {"#919191", "#919191", "#fdf5e6", "#f0fff0", "#8B4513"}},
    {"selectedTextColor", &PageStyle::selectedTextColor, {"#EEEEEE", "#EEEEEE", "#696969", "#696969", "#d5c2ba"}},
    {"extraColor5", &PageStyle::extraColor5, {"#313131", "#313131", "#f5eee6", "#f5eee6", "#ffffff"}},
    {"extraColor6", &PageStyle::extraColor6, {"#E1E1E1", "#E1E1E1", "#a98965", "#6ba771", "#5d504b"}},
    {"extraColor7", &PageStyle::extraColor7, {"#030303", "#030303", "#b5b5b5", "#293a27", "#96938e"}},
    {"panelBackgroundColor", &PageStyle::panelBackgroundColor, {"#b5b5b5", "#ededed", "#e4d6c6", "#c9e4cb", "#312a27"}},
    {"frameColor", &PageStyle::frameColor, {"#A5A5A5", "#A5A5A5", "#bfae9a", "#8dc191", "#2c2420"}},
    {"extraColor8", &PageStyle::extraColor8, {"#d7d7d7", "#d7d7d7", "#bfae9a", "#8dc191", "#2c2420"}},
    {"extraColor9", &PageStyle::extraColor9, {"#ffffff", "#ffffff", "#ffffff", "#ffffff", "#3d3430"}},
    {"listBackgroundColor", &PageStyle::listBackgroundColor, {"#b5b5b5", "#ededed", "#e4d6c6", "#c9e4cb", "#312a27"}},
    {"noteEditBorderColor", &PageStyle::noteEditBorderColor, {"#A5A5A5", "#A5A5A5", "#bfae9a", "#8dc191", "#2c2420"}},
    {"extraColor10", &PageStyle::extraColor10, {"#222222", "#f68500", "#40b3bd", "#f39700", "#f39700"}},
    {"extraColor11", &PageStyle::extraColor11, {"#F1F1F1", "#fff1c7", "#92e2e9", "#f9f3cc", "#f9f3cc"}},
    {"buttonHoverBackgroundColor", &PageStyle::buttonHoverBackgroundColor, {"#D3805D", "#D3805D", "#D3805D", "#83C085", "#6F4634"}},
    {"separatorColor", &PageStyle::separatorColor, {"#959595", "#959595", "#959595", "#959595", "#514139"}},
    {"borderColor", &PageStyle::borderColor, {"#525252", "#CFCFCF", "#BFAE9A", "#B1CBB3", "#655854"}},
    {"mindRootTextColor", &PageStyle::mindRootTextColor, {"#7A8493", "#FFFFFF", "#FFFFFF", "#FFFFFF", "#000000"}},
    {"mindRootBackgroundColor", &PageStyle::mindRootBackgroundColor, {"#7A8493", "#7A8493", "#979797", "#7B937A", "#FDF6F4"}},
    {"mindRootBorderColor", &PageStyle::mindRootBorderColor, {"#83B5FF", "#83B5FF", "#FFB173", "#00C49F", "#ECAD9B"}},
};

// The e-ink theme paints marks in greys; the others in colours.
const std::vector<QString> kEInkHighlights = {"#919191", "#818181", "#717171",
                                              "#616161", "#5A5A5A", "#515151"};
// Six entries, like the grey list, so an index into one list is also in range for the other.
const std::vector<QString> kColourHighlights = {"#458B00", "#73a7e7", "#b773e7",
                                                "#EE9A00", "#e77389", "#B22222"};

// Reads id and isEInk, so both must be set before the call. A prefix such as buttonIcon becomes
// ":/reader/reader/button_5.png" in theme "5" once its user has added the rest of the name.
void setPictures(PageStyle* style) {
    style->buttonIcon = ":/reader/reader/button";
    style->noteMarkImage = style->isEInk ? ":/reader/reader/ink_note_label.png" : ":/reader/reader/noteid.png";
    style->catalogListIcon = ":/reader/reader/directory_list";
    style->noteListIcon = ":/reader/reader/note_list";
    style->bookmarkListIcon = ":/reader/reader/bookmark_list";
    style->bookmarkAddIcon = ":/reader/reader/bookmark_add";
    // The other themes keep the empty name of the fresh PageStyle that restoreThemes assigns
    // before this call.
    if (style->id == "5") style->switchButtonImage = ":/reader/reader/moon.png";
    style->dropDownIcon = ":/reader/reader/compox_down";
    style->fontSizeIcon = ":/reader/reader/font_size";
    style->lineSpaceIcon = ":/reader/reader/linespace";
    style->pageIcon = ":/reader/reader/page";
    style->pageDoubleIcon = ":/reader/reader/pageDoubleIcon";
}

}  // namespace

ThemeService::ThemeService() : QObject(nullptr) {}

QMap<QString, PageStyle*>* ThemeService::getPageStyleMap() { return pageStyleMap; }

// Compares case-sensitively and returns the record's present value, not the table's: "textColor"
// on theme "5" gives "#d5c2ba" unless the field was changed after the last reset.
// "highlightColors" gives a null text, because that list is not in the table.
QString ThemeService::colorByName(const PageStyle& style, const QString& name) {
    for (const ColorRow& row : kColors) {
        if (name == QLatin1String(row.name)) return style.*row.field;
    }
    return QString();
}

void ThemeService::initTheme() {
    if (pageStyleMap->isEmpty()) makeTheme();
}

// The records must be in the map before restoreThemes runs, since it fills only those it finds
// there.
void ThemeService::makeTheme() {
    for (const char* key : kKeys) pageStyleMap->insert(key, new PageStyle());
    restoreThemes();
}

void ThemeService::restoreThemes() {
    for (int i = 0; i < 5; ++i) {
        // A missing key gives a null pointer, so a reset that comes before initTheme changes
        // nothing.
        PageStyle* style = pageStyleMap->value(kKeys[i]);
        if (!style) continue;
        *style = PageStyle();
        // The assignment above has put each field back to its default. The id comes next because
        // isEInk, the pictures and isDark are all derived from it.
        style->id = kKeys[i];
        style->isEInk = style->id == "1";
        setPictures(style);
        // With i = 1, for example, theme "2" gets "#FFFFFF" as its backgroundColor, the second
        // value of that row.
        for (const ColorRow& row : kColors) style->*row.field = row.values[i];
        style->isDark = style->id == "5" ? 1 : 0;
        style->highlightColors = style->isEInk ? kEInkHighlights : kColourHighlights;
    }
}
