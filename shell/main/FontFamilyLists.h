#pragma once

#include <QStringList>

// The font families the system offers, as the start-up job asks for them:
// those of the Simplified Chinese writing system and those of any writing
// system, each in the font database's order. Tests make their own.
struct FontFamilyLists {
    QStringList chinese;
    QStringList all;

    // From the application's font database.
    static FontFamilyLists fromSystem();
};
