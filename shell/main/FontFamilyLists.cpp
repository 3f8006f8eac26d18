/*
 * Queries Qt's font database twice; the braced results fill the struct by member order.
 */
#include "shell/main/FontFamilyLists.h"

#include <QFontDatabase>

FontFamilyLists FontFamilyLists::fromSystem() {
    QFontDatabase database;
    return {database.families(QFontDatabase::SimplifiedChinese), database.families(QFontDatabase::Any)};
}
