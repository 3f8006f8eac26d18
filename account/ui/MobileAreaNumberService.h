#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The rows of the registration dialog's area-code box: a prompt row, then per
// region a heading between blank rows and its places. Codes are texts ("00"
// and the calling code; one holds a hyphen); the prompt, blank and heading
// rows carry "-1", which is no dialling code.
class MobileAreaNumberService : public QObject {
    Q_OBJECT
public:
    explicit MobileAreaNumberService(QObject* parent = nullptr);

    // The code of rows that are no place.
    static const QString NoCode;
    // What the requests send for NoCode or an empty code: 中国.
    static const QString DefaultCode;

    // Appends the 265 rows, labels to the first list and codes to the second;
    // the lists are not emptied first.
    void initMobileAreaNumber(QList<QString>* labels, QList<QString>* codes);
    // The code a request sends for a row's code.
    static QString requestCode(const QString& code);
};
