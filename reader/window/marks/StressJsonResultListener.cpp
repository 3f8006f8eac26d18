/*
 * Stands between the request layer and a note job and turns each outcome into the job's onSuccess
 * or onFail. Replies and transport errors are both parsed as JSON, and failures leave through
 * report.
 */
#include "reader/window/marks/StressJsonResultListener.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/FailureCode.h"
#include "app/foundation/http/JsonService.h"

namespace {
const char kDataFormatError[] = "data format error !!";
}

StressJsonResultListener::StressJsonResultListener(AbstractBusinessResultListener* listener) : listener(listener) {}

StressJsonResultListener::~StressJsonResultListener() = default;

void StressJsonResultListener::onSuccess(QByteArray body)
{
    JsonService json;
    if (!json.parse(body)) {
        report(codeOf(FailureCode::DataFormat), QString::fromLatin1(kDataFormatError));
        return;
    }
    // A transfer that worked can still carry a refusal, so the code in the body decides: 200 goes
    // on, while 500 reaches the job's onFail with its errMsg.
    const int code = json.getInt(QStringLiteral("code"));
    if (code == 200) {
        // The whole body is passed, not just its data, because the job parses it again and picks
        // out data itself.
        if (listener) listener->onSuccess(body);
    } else {
        report(code, json.getString(QStringLiteral("errMsg")));
    }
}

void StressJsonResultListener::onFail(QByteArray error)
{
    JsonService json;
    if (!json.parse(error)) {
        report(codeOf(FailureCode::DataFormat), QString::fromLatin1(kDataFormatError));
        return;
    }
    // The transport's own code stays here: the note jobs know only -1.
    report(-1, json.getString(QStringLiteral("msg")));
}

void StressJsonResultListener::onProgress(qint64 done, qint64 total)
{
    if (listener) listener->onProgress(done, total);
}

void StressJsonResultListener::report(int code, const QString& message)
{
    if (listener) listener->onFail(code, message);
}
