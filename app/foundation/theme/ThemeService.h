#pragma once

#include "app/foundation/theme/PageStyle.h"

#include <QMap>
#include <QObject>
#include <QString>

// Holds the five reading themes under the keys "1" to "5" for the whole run.
// Built once on the UI thread at start-up, only read afterwards, so no lock.
class ThemeService : public QObject {
    Q_OBJECT
public:
    ThemeService();

    static QMap<QString, PageStyle*>* getPageStyleMap();
    // The colour field of that name ("textColor", "extraColor3", ...); a null
    // text for a name that is no colour field. Lets build-time tools recolour
    // pictures from the themes without a second copy of the table.
    static QString colorByName(const PageStyle& style, const QString& name);

    // Builds the themes when the map is still empty; later calls change nothing.
    void initTheme();
    // Gives the themes built so far their built-in values again, in place.
    static void restoreThemes();

private:
    void makeTheme();

    static QMap<QString, PageStyle*>* pageStyleMap;
};
