#pragma once

#include <QByteArray>
#include <QtGlobal>

// The transport-level outcome of one request: the reply body or the JSON error
// text of HttpErrorMessage (UTF-8). Serves exactly one request.
class ResultListener {
public:
    virtual ~ResultListener() = default;
    virtual void onSuccess(QByteArray body) = 0;
    virtual void onFail(QByteArray error) = 0;
    virtual void onProgress(qint64 done, qint64 total) = 0;
};
