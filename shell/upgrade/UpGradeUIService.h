#pragma once

#include "shell/upgrade/UpGrade.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Runs one upgrade check and turns the reply into an UpGrade. Its outcome
// reaches it on its own thread, and only while it exists.
class UpGradeUIService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void upGrade();
    // A record from the reply's "data" object; hasNewApp stays false when the
    // reply has none.
    static UpGrade parse(const QByteArray& body);

signals:
    void finish(UpGrade upGrade);
    void fail(QString message);
};
