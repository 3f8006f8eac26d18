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

    // A listener that reads a long reply as it arrives, instead of holding it
    // whole, returns true: the request transport then hands it each chunk of
    // a 2xx body, in order, on the request thread, and onSuccess follows with
    // an empty body. The body of an error status is still kept for its message.
    virtual bool readsBodyInChunks() const { return false; }
    virtual void onBodyChunk(const QByteArray& chunk) { Q_UNUSED(chunk) }
};
