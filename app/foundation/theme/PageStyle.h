#pragma once

#include <QString>

#include <vector>

// One reading theme: colours ("#" and six hex digits, used as they stand in
// style sheets) and the names of its pictures. The records are built once by
// ThemeService and never change afterwards. Which field plays which named role
// in the windows is listed in README.md beside this file.
class PageStyle {
public:
    QString id;
    bool isEInk = false;
    QString extraColor1;
    QString extraColor2;
    QString extraColor3;
    QString backgroundColor;
    int extraNumber = 0;
    int isDark = 0;
    QString extraColor4;
    QString textColor;
    QString linkColor;
    QString controlTextColor;
    QString markedTextColor;
    std::vector<QString> highlightColors;
    QString buttonTextColor;
    QString buttonHoverTextColor;
    QString noteBorderColor;
    QString menuBackgroundColor;
    QString noteListTextColor;
    QString noteListLabelColor;
    QString listLabelBackgroundColor;
    QString dialogBorderColor;
    QString noteBackgroundColor;
    QString listTextColor;
    QString selectedBackgroundColor;
    QString selectedTextColor;
    QString extraColor5;
    QString extraColor6;
    QString extraColor7;
    QString panelBackgroundColor;
    QString frameColor;
    QString extraColor8;
    QString extraColor9;
    QString listBackgroundColor;
    QString noteEditBorderColor;
    QString extraColor10;
    QString extraColor11;
    QString buttonHoverBackgroundColor;
    QString separatorColor;
    QString borderColor;
    QString mindRootTextColor;
    QString mindRootBackgroundColor;
    QString mindRootBorderColor;

    // Picture name prefixes: prefix [+ variant] + "_" + id [+ "_selected"] + ".png".
    QString buttonIcon;
    QString noteMarkImage;  // complete picture name
    QString catalogListIcon;
    QString noteListIcon;
    QString bookmarkListIcon;
    QString bookmarkAddIcon;
    QString switchButtonImage;  // complete picture name, or empty
    QString dropDownIcon;
    QString fontSizeIcon;
    QString lineSpaceIcon;
    QString pageIcon;
    QString pageDoubleIcon;
};
