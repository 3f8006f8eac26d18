#include "account/job/FeedBackService.h"

#include "account/user/UserService.h"

#include <QDebug>

// Never a parent: the request layer deletes the job.
FeedBackService::FeedBackService(QObject*) : QObject(nullptr) {}

void FeedBackService::submitFeedBack(FeedBack* feedBack, User* user) {
    UserService().submitFeedBack(feedBack, user, this);
}

void FeedBackService::onSuccess(QByteArray body) {
    // The reply may echo the message, which is the user's own text: its size only.
    qDebug().noquote() << "FeedBackService::onSuccess : " + QString::number(body.size()) + " bytes";
    emit feedBackFinish();
}

void FeedBackService::onFail(int, QString message) {
    emit feedBackFail(message);
}
