#pragma once

#include <QObject>
#include <QString>

// One feedback message with the contact the user typed.
class FeedBack : public QObject {
    Q_OBJECT
public:
    FeedBack();
    ~FeedBack() override;

    QString problemDesc;
    QString phone;
};
