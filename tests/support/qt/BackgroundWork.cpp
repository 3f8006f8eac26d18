#include "tests/support/qt/BackgroundWork.h"

#include "app/foundation/http/BusinessService.h"

#include <QDeadlineTimer>
#include <QThreadPool>

bool BackgroundWork::waitForDone(int msecs) {
    const QDeadlineTimer deadline = msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs);
    const auto left = [&] { return deadline.isForever() ? -1 : static_cast<int>(deadline.remainingTime()); };
    // A job on the global pool may send a request, and a request's listener
    // may start a job: the two are waited for until both are idle at once.
    for (;;) {
        if (!QThreadPool::globalInstance()->waitForDone(left())) return false;
        if (!BusinessService::waitForRequests(left())) return false;
        if (QThreadPool::globalInstance()->activeThreadCount() == 0) return true;
    }
}
