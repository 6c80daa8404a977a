// Shows ThreadSanitizer the hand-overs between threads that happen inside Qt.
//
// The distribution's Qt is not instrumented: its thread pool, futures and
// event queue order the work of different threads with mutexes and atomics
// that ThreadSanitizer never sees, so data written by a pool task and read
// after waiting for it looks like a race. This library is preloaded into the
// instrumented tests. It wraps the Qt entry points through which our code
// hands work to another thread, forwards each call to Qt unchanged, and marks
// the order that call gives with __tsan_release / __tsan_acquire. It
// silences nothing: a race in our code is still reported.
//
// Without ThreadSanitizer in the process the wrappers only forward.

#include <QtCore/qobjectdefs.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>

class QCoreApplication;
class QFutureInterfaceBase;
class QRunnable;
class QThreadPool;
class QException;

extern "C" void __tsan_acquire(void* address) __attribute__((weak));
extern "C" void __tsan_release(void* address) __attribute__((weak));

namespace {

void acquire(const void* key)
{
    if (__tsan_acquire && key)
        __tsan_acquire(const_cast<void*>(key));
}

void release(const void* key)
{
    if (__tsan_release && key)
        __tsan_release(const_cast<void*>(key));
}

template <typename F>
F next(const char* symbol)
{
    void* function = ::dlsym(RTLD_NEXT, symbol);
    if (!function) {
        std::fprintf(stderr, "tsan-qt: %s is not in the loaded Qt\n", symbol);
        std::abort();
    }
    return reinterpret_cast<F>(function);
}

// The state a future shares between its copies lives behind one mutex; bytes
// of that mutex stand for the orders a future gives: calls under the mutex,
// the start of the task after its submission, and the release of results.
const char* futureMutex(const QFutureInterfaceBase* future)
{
    static const auto mutex = next<char* (*)(const QFutureInterfaceBase*)>("_ZNK20QFutureInterfaceBase5mutexEv");
    return mutex(future);
}

const void* sectionKey(const QFutureInterfaceBase* future) { return futureMutex(future) + 1; }
const void* startKey(const QFutureInterfaceBase* future) { return futureMutex(future) + 2; }
const void* resultsKey(const QFutureInterfaceBase* future) { return futureMutex(future) + 3; }

// A pool's key must outlive the pool (its destructor waits for the tasks), so
// it is a slot of a static table; two pools sharing a slot only order more.
const void* poolKey(const QThreadPool* pool)
{
    static char keys[4096];
    return pool ? &keys[(reinterpret_cast<std::uintptr_t>(pool) >> 4) % sizeof keys] : nullptr;
}

const QThreadPool* poolOf(const QFutureInterfaceBase* future)
{
    static const auto threadPool = next<QThreadPool* (*)(const QFutureInterfaceBase*)>("_ZNK20QFutureInterfaceBase10threadPoolEv");
    return threadPool(future);
}

// The pool QtConcurrent and the application share.
QThreadPool* globalPool()
{
    static const auto instance = next<QThreadPool* (*)()>("_ZN11QThreadPool14globalInstanceEv");
    return instance();
}

// A call that Qt runs under the future's mutex. What the caller did before
// it is published before Qt changes the state another thread may wait for,
// and the caller sees what others published until it returns. The order is
// marked at the edges of the call, so it can only be a little wider than the
// one the mutex gives inside it.
class Section {
public:
    explicit Section(const QFutureInterfaceBase* future) : key(sectionKey(future))
    {
        acquire(key);
        release(key);
    }
    ~Section() { acquire(key); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

private:
    const void* key;
};

// A slot object that forwards to another; the call happens after the posting.
class Forwarding : public QtPrivate::QSlotObjectBase {
public:
    explicit Forwarding(QtPrivate::QSlotObjectBase* inner) : QSlotObjectBase(&impl), inner(inner) { release(this); }

private:
    static void impl(int which, QSlotObjectBase* base, QObject* receiver, void** args, bool* ret)
    {
        auto* self = static_cast<Forwarding*>(base);
        switch (which) {
        case Destroy:
            self->inner->destroyIfLastRef();
            delete self;
            break;
        case Call:
            acquire(self);
            self->inner->call(receiver, args);
            break;
        case Compare:
            *ret = self->inner->compare(args);
            break;
        }
    }

    QtPrivate::QSlotObjectBase* inner;
};

QtPrivate::QSlotObjectBase* forwarding(QtPrivate::QSlotObjectBase* slot)
{
    return slot ? new Forwarding(slot) : nullptr;
}

// A function run on a pool thread: it starts after it was handed over, and
// the pool's waiters see what it did.
std::function<void()> handedOver(const QThreadPool* pool, std::function<void()>* function)
{
    auto token = std::make_shared<char>();
    std::function<void()> task = [function = std::move(*function), token, key = poolKey(pool)] {
        acquire(token.get());
        function();
        release(key);
    };
    release(token.get());
    return task;
}

// Calls one of the pool's start functions with the handed-over task.
template <typename R, typename... More>
R startHandedOver(R (*real)(QThreadPool*, std::function<void()>*, More...), QThreadPool* pool,
                  std::function<void()>* function, More... more)
{
    std::function<void()> task = handedOver(pool, function);
    return real(pool, &task, more...);
}

}

using ContinuationFn = std::function<void(const QFutureInterfaceBase&)>;

#define WRAP(symbol) __asm__(symbol) __attribute__((visibility("default")))

extern "C" {

void futureReportStarted(QFutureInterfaceBase* self) WRAP("_ZN20QFutureInterfaceBase13reportStartedEv");
void futureReportStarted(QFutureInterfaceBase* self)
{
    static const auto real = next<void (*)(QFutureInterfaceBase*)>("_ZN20QFutureInterfaceBase13reportStartedEv");
    release(startKey(self));
    Section section(self);
    real(self);
}

void futureReportFinished(QFutureInterfaceBase* self) WRAP("_ZN20QFutureInterfaceBase14reportFinishedEv");
void futureReportFinished(QFutureInterfaceBase* self)
{
    static const auto real = next<void (*)(QFutureInterfaceBase*)>("_ZN20QFutureInterfaceBase14reportFinishedEv");
    const void* pool = poolKey(poolOf(self));
    release(pool);
    {
        Section section(self);
        real(self);
    }
    release(pool);
}

// Calls that Qt runs under the future's mutex and that need nothing more.
#define UNDER_MUTEX(name, symbol, R, PARAMS, ARGS)                                                                      \
    R name PARAMS WRAP(symbol);                                                                                        \
    R name PARAMS                                                                                                      \
    {                                                                                                                  \
        static const auto real = next<R(*) PARAMS>(symbol);                                                            \
        Section section(self);                                                                                         \
        return real ARGS;                                                                                              \
    }

UNDER_MUTEX(futureReportCanceled, "_ZN20QFutureInterfaceBase14reportCanceledEv", void, (QFutureInterfaceBase * self), (self))
UNDER_MUTEX(futureReportExceptionPtr, "_ZN20QFutureInterfaceBase15reportExceptionENSt15__exception_ptr13exception_ptrE", void,
            (QFutureInterfaceBase * self, std::exception_ptr* exception), (self, exception))
UNDER_MUTEX(futureReportException, "_ZN20QFutureInterfaceBase15reportExceptionERK10QException", void,
            (QFutureInterfaceBase * self, const QException* exception), (self, exception))
UNDER_MUTEX(futureReportResultsReady, "_ZN20QFutureInterfaceBase18reportResultsReadyEii", void,
            (QFutureInterfaceBase * self, int begin, int end), (self, begin, end))
UNDER_MUTEX(futureCancel, "_ZN20QFutureInterfaceBase6cancelEv", void, (QFutureInterfaceBase * self), (self))
UNDER_MUTEX(futureCancelMode, "_ZN20QFutureInterfaceBase6cancelENS_10CancelModeE", void,
            (QFutureInterfaceBase * self, int mode), (self, mode))
UNDER_MUTEX(futureSetContinuation, "_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EE", void,
            (QFutureInterfaceBase * self, ContinuationFn* continuation), (self, continuation))
UNDER_MUTEX(futureSetContinuationOf,
            "_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EEP27QFutureInterfaceBasePrivate", void,
            (QFutureInterfaceBase * self, ContinuationFn* continuation, void* data), (self, continuation, data))
UNDER_MUTEX(futureWaitForFinished, "_ZN20QFutureInterfaceBase15waitForFinishedEv", void, (QFutureInterfaceBase * self), (self))
UNDER_MUTEX(futureWaitForResult, "_ZN20QFutureInterfaceBase13waitForResultEi", void,
            (QFutureInterfaceBase * self, int index), (self, index))
UNDER_MUTEX(futureWaitForNextResult, "_ZN20QFutureInterfaceBase17waitForNextResultEv", bool, (QFutureInterfaceBase * self), (self))

// A task of QtConcurrent asks this first; the pool's queue ordered its start
// after the submission, which started the future.
bool futureIsCanceled(const QFutureInterfaceBase* self) WRAP("_ZNK20QFutureInterfaceBase10isCanceledEv");
bool futureIsCanceled(const QFutureInterfaceBase* self)
{
    static const auto real = next<bool (*)(const QFutureInterfaceBase*)>("_ZNK20QFutureInterfaceBase10isCanceledEv");
    acquire(startKey(self));
    return real(self);
}

// The copy that drops the last reference to the results destroys them.
bool futureDerefT(const QFutureInterfaceBase* self) WRAP("_ZNK20QFutureInterfaceBase6derefTEv");
bool futureDerefT(const QFutureInterfaceBase* self)
{
    static const auto real = next<bool (*)(const QFutureInterfaceBase*)>("_ZNK20QFutureInterfaceBase6derefTEv");
    const void* key = resultsKey(self);
    release(key);
    const bool referenced = real(self);
    acquire(key);
    return referenced;
}

void poolStart(QThreadPool* self, std::function<void()>* function, int priority)
    WRAP("_ZN11QThreadPool5startESt8functionIFvvEEi");
void poolStart(QThreadPool* self, std::function<void()>* function, int priority)
{
    static const auto real = next<void (*)(QThreadPool*, std::function<void()>*, int)>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    startHandedOver(real, self, function, priority);
}

bool poolTryStart(QThreadPool* self, std::function<void()>* function) WRAP("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
bool poolTryStart(QThreadPool* self, std::function<void()>* function)
{
    static const auto real = next<bool (*)(QThreadPool*, std::function<void()>*)>("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    return startHandedOver(real, self, function);
}

void poolStartOnReservedThread(QThreadPool* self, std::function<void()>* function)
    WRAP("_ZN11QThreadPool21startOnReservedThreadESt8functionIFvvEE");
void poolStartOnReservedThread(QThreadPool* self, std::function<void()>* function)
{
    static const auto real = next<void (*)(QThreadPool*, std::function<void()>*)>(
        "_ZN11QThreadPool21startOnReservedThreadESt8functionIFvvEE");
    startHandedOver(real, self, function);
}

bool poolWaitForDone(QThreadPool* self, int msecs) WRAP("_ZN11QThreadPool11waitForDoneEi");
bool poolWaitForDone(QThreadPool* self, int msecs)
{
    static const auto real = next<bool (*)(QThreadPool*, int)>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = real(self, msecs);
    acquire(poolKey(self));
    return done;
}

// The destructor waits for every task.
void poolDestroyComplete(QThreadPool* self) WRAP("_ZN11QThreadPoolD1Ev");
void poolDestroyComplete(QThreadPool* self)
{
    static const auto real = next<void (*)(QThreadPool*)>("_ZN11QThreadPoolD1Ev");
    real(self);
    acquire(poolKey(self));
}

void poolDestroyBase(QThreadPool* self) WRAP("_ZN11QThreadPoolD2Ev");
void poolDestroyBase(QThreadPool* self)
{
    static const auto real = next<void (*)(QThreadPool*)>("_ZN11QThreadPoolD2Ev");
    real(self);
    acquire(poolKey(self));
}

// The application joins the shared pool as it ends, with a call inside Qt
// that the wrappers above cannot see: what the pool's tasks did comes before
// the end of its destructor (and the statics destroyed after it).
void applicationDestroyComplete(QCoreApplication* self) WRAP("_ZN16QCoreApplicationD1Ev");
void applicationDestroyComplete(QCoreApplication* self)
{
    static const auto real = next<void (*)(QCoreApplication*)>("_ZN16QCoreApplicationD1Ev");
    const void* key = poolKey(globalPool());
    real(self);
    acquire(key);
}

void applicationDestroyBase(QCoreApplication* self) WRAP("_ZN16QCoreApplicationD2Ev");
void applicationDestroyBase(QCoreApplication* self)
{
    static const auto real = next<void (*)(QCoreApplication*)>("_ZN16QCoreApplicationD2Ev");
    const void* key = poolKey(globalPool());
    real(self);
    acquire(key);
}

bool invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, int type, void* ret)
    WRAP("_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
bool invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, int type, void* ret)
{
    static const auto real = next<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, int, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    return real(object, forwarding(slot), type, ret);
}

void timerSingleShotImpl(int msec, int timerType, const QObject* receiver, QtPrivate::QSlotObjectBase* slot)
    WRAP("_ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE");
void timerSingleShotImpl(int msec, int timerType, const QObject* receiver, QtPrivate::QSlotObjectBase* slot)
{
    static const auto real = next<void (*)(int, int, const QObject*, QtPrivate::QSlotObjectBase*)>(
        "_ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE");
    real(msec, timerType, receiver, forwarding(slot));
}

}
