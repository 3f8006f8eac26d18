#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>

class FeedBack;
class User;

// Sends one feedback message with its contact.
class FeedBackService : public QObject, public BusinessResultListener {
    Q_OBJECT
public:
    explicit FeedBackService(QObject* parent = nullptr);

    // The user's id and nick name go along unless the user is the guest.
    void submitFeedBack(FeedBack* feedBack, User* user);

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;

signals:
    void feedBackFinish();
    void feedBackFail(QString message);
};
