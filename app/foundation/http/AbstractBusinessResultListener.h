#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The interpreted outcome of one request: the body, or a code with a message.
// The code is one of FailureCode's values or the API server's own status code.
// Called on the transfer's thread; ReceiverListener carries the outcome to a
// window.
class AbstractBusinessResultListener {
public:
    virtual ~AbstractBusinessResultListener() = default;
    virtual void onSuccess(QByteArray body) = 0;
    virtual void onFail(int code, QString message) = 0;
    virtual void onProgress(qint64 done, qint64 total) = 0;
};
