#include "app/foundation/http/DownloadResultListener.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/FailureCode.h"

#include <QDebug>

void DownloadResultListener::onSuccess(QByteArray body) {
    // The body may be a whole book or program: only its size goes to the log.
    qDebug() << "DownloadResultListener::onSuccess : bytes" << body.size();
    PassThroughResultListener::onSuccess(body);
}

void DownloadResultListener::onFail(QByteArray error) {
    qDebug().noquote() << "DownloadResultListener::onFail : " + QString::fromUtf8(error);
    if (listener) listener->onFail(codeOf(FailureCode::Unspecified), QStringLiteral("Download error !!"));
}
