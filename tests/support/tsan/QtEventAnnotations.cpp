// The hand-over of work to the UI thread through Qt's event queue, made
// visible to ThreadSanitizer (preloaded with QtLockAnnotations.cpp). A worker
// posts an event, emits a queued signal or queues a call; the UI thread later
// delivers it. Qt orders the two through its queue's lock, inside its own code,
// so the slot's reads of what the worker wrote would look like races. Every
// post made by our code (deleteLater too) releases one token, and an application event filter
// acquires it before each event reaches an object of the UI thread: the same
// ordering the queue's lock gives, since a delivery follows every post that
// entered the queue before it. The filter is installed by the first event
// processing our code asks for on the UI thread.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
}

namespace {

char queueToken;

template <typename Function>
Function qtOwnEvent(const char* symbol)
{
    void* found = dlsym(RTLD_NEXT, symbol);
    if (found == nullptr) {
        std::fprintf(stderr, "lumenary_tsan_qt: %s not found in Qt\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

class DeliveryAcquire : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent*) override
    {
        __tsan_acquire(&queueToken);
        return false;
    }
};

// Installs the filter on the application of the calling UI thread, once per
// application object.
void watchDeliveries()
{
    static QPointer<QCoreApplication> watched;  // touched on the UI thread only
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread() || watched == application) {
        return;
    }
    application->installEventFilter(new DeliveryAcquire(application));
    watched = application;
}

// A functor handed to QMetaObject::invokeMethod is shared by the caller and
// the pending call through an atomic count inside Qt, and whichever thread
// drops the last reference frees it, possibly right after the other ran it.
// Wrapping it orders its destruction after its call.
class OrderedSlot : public QtPrivate::QSlotObjectBase {
public:
    explicit OrderedSlot(QtPrivate::QSlotObjectBase* inner) : QSlotObjectBase(&impl), inner(inner) {}

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** arguments, bool* result)
    {
        auto* slot = static_cast<OrderedSlot*>(self);
        switch (which) {
        case Call:
            slot->inner->call(receiver, arguments);
            __tsan_release(slot);
            break;
        case Compare:
            *result = slot->inner->compare(arguments);
            break;
        case Destroy:
            __tsan_acquire(slot);
            slot->inner->destroyIfLastRef();
            delete slot;
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase* inner;
};

}  // namespace

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static const auto own = qtOwnEvent<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&queueToken);
    own(receiver, event, priority);
}

void QObject::deleteLater()
{
    static const auto own = qtOwnEvent<void (*)(QObject*)>("_ZN7QObject11deleteLaterEv");
    __tsan_release(&queueToken);
    own(this);
}

void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int local, void** arguments)
{
    static const auto own = qtOwnEvent<void (*)(QObject*, const QMetaObject*, int, void**)>(
        "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_release(&queueToken);
    own(sender, meta, local, arguments);
}

void QMetaObject::activate(QObject* sender, int offset, int local, void** arguments)
{
    static const auto own = qtOwnEvent<void (*)(QObject*, int, int, void**)>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    __tsan_release(&queueToken);
    own(sender, offset, local, arguments);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret)
{
    static const auto own = qtOwnEvent<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    QtPrivate::QSlotObjectBase* ordered = slot == nullptr ? slot : new OrderedSlot(slot);
    __tsan_release(&queueToken);
    return own(object, ordered, type, ret);
}

bool QMetaObject::invokeMethod(QObject* object, const char* member, Qt::ConnectionType type, QGenericReturnArgument ret,
                               QGenericArgument a0, QGenericArgument a1, QGenericArgument a2, QGenericArgument a3,
                               QGenericArgument a4, QGenericArgument a5, QGenericArgument a6, QGenericArgument a7,
                               QGenericArgument a8, QGenericArgument a9)
{
    using Own = bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                         QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                         QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto own = qtOwnEvent<Own>(
        "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_"
        "S7_S7_S7_S7_S7_S7_S7_");
    __tsan_release(&queueToken);
    return own(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

void QCoreApplication::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    static const auto own = qtOwnEvent<void (*)(QEventLoop::ProcessEventsFlags)>(
        "_ZN16QCoreApplication13processEventsE6QFlagsIN10QEventLoop17ProcessEventsFlagEE");
    watchDeliveries();
    own(flags);
}

void QCoreApplication::processEvents(QEventLoop::ProcessEventsFlags flags, int maxTime)
{
    static const auto own = qtOwnEvent<void (*)(QEventLoop::ProcessEventsFlags, int)>(
        "_ZN16QCoreApplication13processEventsE6QFlagsIN10QEventLoop17ProcessEventsFlagEEi");
    watchDeliveries();
    own(flags, maxTime);
}

void QCoreApplication::sendPostedEvents(QObject* receiver, int eventType)
{
    static const auto own = qtOwnEvent<void (*)(QObject*, int)>("_ZN16QCoreApplication16sendPostedEventsEP7QObjecti");
    watchDeliveries();
    own(receiver, eventType);
}

int QEventLoop::exec(ProcessEventsFlags flags)
{
    static const auto own = qtOwnEvent<int (*)(QEventLoop*, ProcessEventsFlags)>("_ZN10QEventLoop4execE6QFlagsINS_17ProcessEventsFlagEE");
    watchDeliveries();
    return own(this, flags);
}

bool QEventLoop::processEvents(ProcessEventsFlags flags)
{
    static const auto own = qtOwnEvent<bool (*)(QEventLoop*, ProcessEventsFlags)>(
        "_ZN10QEventLoop13processEventsE6QFlagsINS_17ProcessEventsFlagEE");
    watchDeliveries();
    return own(this, flags);
}
