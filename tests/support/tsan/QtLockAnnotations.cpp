// Qt 5 is not built with ThreadSanitizer: QMutex, QReadWriteLock and
// QWaitCondition order threads through futexes it cannot see, so every
// section they guard would look like a race. Preloaded into the programs of
// the ThreadSanitizer run (scripts/test.sh), this library stands in for their
// exported operations, calls Qt's own, and tells ThreadSanitizer what each one
// means: a lock acquires the object, an unlock releases it, a wait releases its
// mutex and acquires it again with the condition. A QThreadPool hands its jobs
// over under such locks inside Qt, so its start and waitForDone are wrapped
// too: a job begins after its start and ends before waitForDone returns.
// Other calls inside Qt bind to Qt's own code and stay unseen; their reports
// are suppressed (qt.supp).
#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QRunnable>
#include <QThreadPool>
#include <QWaitCondition>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
}

namespace {

// Qt's own definition of a symbol, found past this library.
template <typename Function>
Function qtOwn(const char* symbol)
{
    void* found = dlsym(RTLD_NEXT, symbol);
    if (found == nullptr) {
        std::fprintf(stderr, "lumenary_tsan_qt: %s not found in Qt\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

// A try-lock that succeeded acquires the lock.
bool acquiredIf(bool locked, void* lock)
{
    if (locked) {
        __tsan_acquire(lock);
    }
    return locked;
}

// Qt's wait unlocks and relocks the mutex inside itself.
template <typename Lock, typename Time>
bool annotatedWait(QWaitCondition* condition, Lock* lock, Time time,
                   bool (*own)(QWaitCondition*, Lock*, Time))
{
    __tsan_release(lock);
    const bool woken = own(condition, lock, time);
    __tsan_acquire(lock);
    __tsan_acquire(condition);
    return woken;
}

// A pool job as Qt runs it: begins where its start released it and, once
// done, releases the pool for waitForDone.
class AnnotatedJob : public QRunnable {
public:
    AnnotatedJob(QThreadPool* pool, QRunnable* job) : pool(pool), job(job) { __tsan_release(this); }
    AnnotatedJob(QThreadPool* pool, std::function<void()> function)
        : pool(pool), function(std::move(function))
    {
        __tsan_release(this);
    }
    void run() override
    {
        __tsan_acquire(this);
        if (job != nullptr) {
            const bool owned = job->autoDelete();
            job->run();
            if (owned) {
                delete job;
            }
        } else {
            function();
        }
        __tsan_release(pool);
    }

private:
    QThreadPool* pool;
    QRunnable* job = nullptr;
    std::function<void()> function;
};

// A job the pool does not take is not run, so its wrapper goes.
bool startOrDrop(QThreadPool* pool, AnnotatedJob* job, bool (*own)(QThreadPool*, QRunnable*))
{
    if (own(pool, job)) {
        return true;
    }
    delete job;
    return false;
}

}  // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    own(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto own = qtOwn<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    return acquiredIf(own(this, timeout), this);
}

void QMutex::unlock() noexcept
{
    static const auto own = qtOwn<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    own(this);
}

void QReadWriteLock::lockForRead()
{
    static const auto own = qtOwn<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock11lockForReadEv");
    own(this);
    __tsan_acquire(this);
}

void QReadWriteLock::lockForWrite()
{
    static const auto own = qtOwn<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock12lockForWriteEv");
    own(this);
    __tsan_acquire(this);
}

bool QReadWriteLock::tryLockForRead()
{
    static const auto own = qtOwn<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock14tryLockForReadEv");
    return acquiredIf(own(this), this);
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    static const auto own = qtOwn<bool (*)(QReadWriteLock*, int)>("_ZN14QReadWriteLock14tryLockForReadEi");
    return acquiredIf(own(this, timeout), this);
}

bool QReadWriteLock::tryLockForWrite()
{
    static const auto own = qtOwn<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock15tryLockForWriteEv");
    return acquiredIf(own(this), this);
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    static const auto own = qtOwn<bool (*)(QReadWriteLock*, int)>("_ZN14QReadWriteLock15tryLockForWriteEi");
    return acquiredIf(own(this, timeout), this);
}

void QReadWriteLock::unlock()
{
    static const auto own = qtOwn<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock6unlockEv");
    __tsan_release(this);
    own(this);
}

bool QWaitCondition::wait(QMutex* mutex, unsigned long time)
{
    static const auto own = qtOwn<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    return annotatedWait(this, mutex, time, own);
}

bool QWaitCondition::wait(QMutex* mutex, QDeadlineTimer deadline)
{
    static const auto own = qtOwn<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    return annotatedWait(this, mutex, deadline, own);
}

bool QWaitCondition::wait(QReadWriteLock* lock, unsigned long time)
{
    static const auto own = qtOwn<bool (*)(QWaitCondition*, QReadWriteLock*, unsigned long)>("_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    return annotatedWait(this, lock, time, own);
}

bool QWaitCondition::wait(QReadWriteLock* lock, QDeadlineTimer deadline)
{
    static const auto own = qtOwn<bool (*)(QWaitCondition*, QReadWriteLock*, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    return annotatedWait(this, lock, deadline, own);
}

void QWaitCondition::wakeOne()
{
    static const auto own = qtOwn<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(this);
    own(this);
}

void QWaitCondition::wakeAll()
{
    static const auto own = qtOwn<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(this);
    own(this);
}

void QThreadPool::start(QRunnable* job, int priority)
{
    static const auto own = qtOwn<void (*)(QThreadPool*, QRunnable*, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    if (job == nullptr) {
        return;
    }
    own(this, new AnnotatedJob(this, job), priority);
}

void QThreadPool::start(std::function<void()> function, int priority)
{
    static const auto own = qtOwn<void (*)(QThreadPool*, QRunnable*, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    if (!function) {
        return;
    }
    own(this, new AnnotatedJob(this, std::move(function)), priority);
}

bool QThreadPool::tryStart(QRunnable* job)
{
    static const auto own = qtOwn<bool (*)(QThreadPool*, QRunnable*)>("_ZN11QThreadPool8tryStartEP9QRunnable");
    if (job == nullptr) {
        return false;
    }
    return startOrDrop(this, new AnnotatedJob(this, job), own);
}

bool QThreadPool::tryStart(std::function<void()> function)
{
    static const auto own = qtOwn<bool (*)(QThreadPool*, QRunnable*)>("_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!function) {
        return false;
    }
    return startOrDrop(this, new AnnotatedJob(this, std::move(function)), own);
}

bool QThreadPool::waitForDone(int timeout)
{
    static const auto own = qtOwn<bool (*)(QThreadPool*, int)>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = own(this, timeout);
    __tsan_acquire(this);
    return done;
}
