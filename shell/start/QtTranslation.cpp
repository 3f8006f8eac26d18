#include "shell/start/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QLocale QtTranslation::applicationLanguage() { return QLocale(QLocale::Chinese, QLocale::China); }

bool QtTranslation::install(QCoreApplication& app) {
    // Owned by the application: the texts are looked up as long as it lives.
    auto* translator = new QTranslator(&app);
    if (!translator->load(applicationLanguage(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}
