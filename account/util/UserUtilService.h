#pragma once

#include <QObject>
#include <QString>

// Checks a phone number against the rules of its area code before a check
// code is asked for and before a form is sent.
class UserUtilService : public QObject {
    Q_OBJECT
public:
    // Empty when acceptable, else the message to show. "0086" and "00086"
    // want a 1 and ten digits; any other area code digits only (none too).
    QString checkUserMobileNumber(const QString& areaCode, const QString& phone) const;
};
