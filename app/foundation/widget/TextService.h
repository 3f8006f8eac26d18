#pragma once

#include <QFont>
#include <QObject>
#include <QString>

class TextService : public QObject {
    Q_OBJECT
public:
    TextService() = default;

    // The text, elided at the right when it is at least width pixels wide in font.
    static QString geteElidedText(QFont font, QString text, int width);
};
