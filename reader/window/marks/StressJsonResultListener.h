#pragma once

#include "app/foundation/http/ListenerOwner.h"
#include "app/foundation/http/ResultListener.h"

#include <QString>

// Reads the note server's reply envelope, {"code", "errMsg", "data"}, and
// reports to the job it owns: code 200 passes the body on; any other code
// (-1 when missing) fails with "errMsg"; a transport failure fails with code
// -1 and the request layer's message; text that is not JSON with code 1.
// Destroying the wrapper destroys the job (on the job's own thread).
class StressJsonResultListener : public ResultListener {
public:
    explicit StressJsonResultListener(AbstractBusinessResultListener* listener);
    ~StressJsonResultListener() override;

    void onSuccess(QByteArray body) override;
    void onFail(QByteArray error) override;
    void onProgress(qint64 done, qint64 total) override;

    // A failure made here, not by the transfer (a request that was not sent).
    void report(int code, const QString& message);

private:
    ListenerOwner listener;
};
