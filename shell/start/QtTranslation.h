#pragma once

#include <QLocale>

class QCoreApplication;

// Qt's own texts (the message boxes' standard buttons, the file dialog's
// labels and buttons) in the application's language, from the translations
// Qt ships (Debian's qttranslations5-l10n, installed by scripts/setup.sh).
class QtTranslation {
public:
    // The language of the application's own texts.
    static QLocale applicationLanguage();
    // Installs Qt's translation for that language on the application; false
    // when it is missing, and Qt's texts stay English.
    static bool install(QCoreApplication& app);
};
