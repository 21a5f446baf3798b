#include "platform/Thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

struct Thread::State {
    // Set once the owner no longer wants this thread's synchronised calls.
    std::atomic<bool> releasing{false};
};

namespace {

using namespace std::chrono_literals;

enum class CallState { Queued, Running, Ran, Released };

struct Call {
    std::function<void()> fn;
    const QObject* target = nullptr;
    QPointer<const QObject> targetAlive;
    const void* owner = nullptr; // the Thread whose own call this is
    std::shared_ptr<const std::atomic<bool>> ownerReleasing;
    CallState state = CallState::Queued;
    std::exception_ptr error;
};

class Dispatcher;

// The queue lives in plain static storage: it holds no QObject and nothing Qt
// knows about, so unloading a library that carries a copy of it leaves nothing
// behind. The one QObject (the dispatcher that receives the wake-up event)
// exists only while calls are waiting to be served.
struct SyncQueue {
    std::mutex mutex;
    // Signalled when a call is queued, served or released, and when a Thread
    // finishes: everything a waiting UI thread or worker cares about.
    std::condition_variable changed;
    std::deque<std::shared_ptr<Call>> calls;
    // Targets that asked to be released; an entry lapses when its object dies.
    std::vector<std::pair<const QObject*, QPointer<const QObject>>> releasedTargets;
    Dispatcher* dispatcher = nullptr;
    bool wakePending = false;
    int serveDepth = 0; // touched by the UI thread only
    // Counts WakeSynchronizeWaiters calls: a waiter that saw it move looks
    // at its own condition again.
    unsigned long wakes = 0;
};

SyncQueue& Queue()
{
    static SyncQueue queue;
    return queue;
}

// A user event type of our own; registering one with Qt would outlive an
// unloaded library.
constexpr QEvent::Type kWakeEvent = QEvent::Type(QEvent::User + 0x0A51);

void ServeAll();
void DropIdleDispatcher();

// Receives the wake-up event on the UI thread. Plain QEvent objects are posted
// to it, so a pending event holds no code of ours; deleting the dispatcher
// removes its pending events.
class Dispatcher final : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kWakeEvent)
            return QObject::event(e);
        {
            std::lock_guard lock(Queue().mutex);
            if (Queue().dispatcher == this)
                Queue().wakePending = false;
        }
        ServeAll();
        // May delete this dispatcher, as a deferred delete would; nothing
        // below may touch it.
        DropIdleDispatcher();
        return true;
    }
};

bool TargetReleasedLocked(SyncQueue& q, const QObject* target)
{
    std::erase_if(q.releasedTargets, [](const auto& entry) { return entry.second.isNull(); });
    for (const auto& entry : q.releasedTargets)
        if (entry.first == target)
            return true;
    return false;
}

bool WantedLocked(SyncQueue& q, const Call& call)
{
    if (call.ownerReleasing && call.ownerReleasing->load())
        return false;
    if (call.target && (call.targetAlive.isNull() || TargetReleasedLocked(q, call.target)))
        return false;
    return true;
}

// Serves queued calls until none is left. UI thread only; re-entrant, since a
// served call may open a modal loop or wait for a worker itself.
void ServeAll()
{
    SyncQueue& q = Queue();
    ++q.serveDepth;
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard lock(q.mutex);
            if (q.calls.empty())
                break;
            call = std::move(q.calls.front());
            q.calls.pop_front();
            if (!WantedLocked(q, *call)) {
                call->state = CallState::Released;
                q.changed.notify_all();
                continue;
            }
            call->state = CallState::Running;
        }
        try {
            call->fn();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard lock(q.mutex);
            call->state = CallState::Ran;
        }
        q.changed.notify_all();
    }
    --q.serveDepth;
}

// Deletes the dispatcher once nothing waits and no serve is in progress
// further up the stack, so no QObject of ours (nor an event for it) outlives
// the wait that needed it.
void DropIdleDispatcher()
{
    SyncQueue& q = Queue();
    Dispatcher* idle = nullptr;
    {
        std::lock_guard lock(q.mutex);
        if (q.serveDepth != 0 || !q.calls.empty() || !q.dispatcher)
            return;
        idle = std::exchange(q.dispatcher, nullptr);
        q.wakePending = false;
    }
    delete idle;
}

// Queues a call from a worker and blocks until it was served or released.
bool QueueAndWait(const std::function<void()>& fn, const QObject* target,
                  const void* owner, std::shared_ptr<const std::atomic<bool>> ownerReleasing)
{
    SyncQueue& q = Queue();
    auto call = std::make_shared<Call>();
    call->fn = fn;
    call->target = target;
    if (target)
        call->targetAlive = target;
    call->owner = owner;
    call->ownerReleasing = std::move(ownerReleasing);

    std::unique_lock lock(q.mutex);
    if (!WantedLocked(q, *call))
        return false;
    q.calls.push_back(call);
    if (!q.wakePending) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            if (!q.dispatcher) {
                q.dispatcher = new Dispatcher;
                q.dispatcher->moveToThread(app->thread());
            }
            QCoreApplication::postEvent(q.dispatcher, new QEvent(kWakeEvent));
            q.wakePending = true;
        }
    }
    q.changed.notify_all();
    q.changed.wait(lock, [&] { return call->state == CallState::Ran || call->state == CallState::Released; });
    const bool ran = call->state == CallState::Ran;
    lock.unlock();
    if (call->error)
        std::rethrow_exception(call->error);
    return ran;
}

void ReleaseQueuedLocked(SyncQueue& q, const std::function<bool(const Call&)>& matches)
{
    bool released = false;
    std::erase_if(q.calls, [&](const std::shared_ptr<Call>& call) {
        if (!matches(*call))
            return false;
        call->state = CallState::Released;
        released = true;
        return true;
    });
    if (released)
        q.changed.notify_all();
}

} // namespace

bool IsUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool Synchronize(const std::function<void()>& fn, const QObject* target)
{
    if (IsUiThread()) {
        if (target) {
            std::lock_guard lock(Queue().mutex);
            if (TargetReleasedLocked(Queue(), target))
                return false;
        }
        fn();
        return true;
    }
    return QueueAndWait(fn, target, nullptr, nullptr);
}

void ReleaseSynchronizeFor(const QObject* target)
{
    if (!target)
        return;
    SyncQueue& q = Queue();
    {
        std::lock_guard lock(q.mutex);
        if (!TargetReleasedLocked(q, target))
            q.releasedTargets.emplace_back(target, QPointer<const QObject>(target));
        ReleaseQueuedLocked(q, [target](const Call& call) { return call.target == target; });
    }
    // The released calls' wake-up event is now pointless; do not leave it (and
    // its receiver) pending past the target's end.
    if (IsUiThread())
        DropIdleDispatcher();
}

void ServeSynchronizeQueue()
{
    if (!IsUiThread())
        return;
    ServeAll();
    DropIdleDispatcher();
}

void WaitServingSynchronize(const std::function<bool()>& done)
{
    if (!IsUiThread()) {
        while (!done())
            std::this_thread::sleep_for(1ms);
        return;
    }
    SyncQueue& q = Queue();
    for (;;) {
        ServeAll();
        unsigned long seen = 0;
        {
            // Taken before `done` looks, so a wake between the look and the
            // wait below is not lost.
            std::lock_guard lock(q.mutex);
            seen = q.wakes;
        }
        if (done())
            break;
        std::unique_lock lock(q.mutex);
        // A queued call or a WakeSynchronizeWaiters wakes us at once; the
        // time-out only bounds how late any other change that `done` sees is
        // noticed.
        q.changed.wait_for(lock, 5ms, [&] { return !q.calls.empty() || q.wakes != seen; });
    }
    DropIdleDispatcher();
}

std::size_t QueuedSynchronizeCalls()
{
    SyncQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return q.calls.size();
}

void WakeSynchronizeWaiters()
{
    SyncQueue& q = Queue();
    {
        std::lock_guard lock(q.mutex);
        ++q.wakes;
    }
    q.changed.notify_all();
}

Thread::Thread() : state_(std::make_shared<State>()) {}

Thread::~Thread()
{
    Terminate();
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Deleted from its own Execute: nobody can join it.
        thread_.detach();
        return;
    }
    WaitFor();
}

void Thread::Start()
{
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread([this] { Run(); });
}

void Thread::Run()
{
    try {
        Execute();
    } catch (const std::exception& e) {
        fatal_ = std::current_exception();
        qWarning("platform::Thread: Execute ended with an exception: %s", e.what());
    } catch (...) {
        fatal_ = std::current_exception();
        qWarning("platform::Thread: Execute ended with an exception");
    }
    SyncQueue& q = Queue();
    bool deleteSelf = false;
    {
        std::lock_guard lock(q.mutex);
        finished_.store(true);
        deleteSelf = abandoned_;
    }
    q.changed.notify_all();
    if (deleteSelf)
        delete this; // the destructor sees its own thread and detaches it
}

void Thread::Abandon()
{
    ReleaseOwnCalls();
    Terminate();
    bool deleteNow = false;
    {
        std::lock_guard lock(Queue().mutex);
        deleteNow = finished_.load() || !thread_.joinable();
        abandoned_ = !deleteNow;
    }
    if (deleteNow)
        delete this;
}

void Thread::Terminate()
{
    if (terminated_.exchange(true))
        return;
    try {
        OnTerminate();
    } catch (...) {
        qWarning("platform::Thread: OnTerminate threw; ignored");
    }
}

void Thread::ReleaseOwnCalls()
{
    state_->releasing.store(true);
    SyncQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    const void* owner = state_.get();
    ReleaseQueuedLocked(q, [owner](const Call& call) { return call.owner == owner; });
}

void Thread::WaitFor()
{
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
        return;
    if (terminated_.load())
        ReleaseOwnCalls();
    if (IsUiThread()) {
        SyncQueue& q = Queue();
        for (;;) {
            ServeAll();
            std::unique_lock lock(q.mutex);
            if (finished_.load())
                break;
            q.changed.wait(lock, [&] { return finished_.load() || !q.calls.empty(); });
        }
        // Calls queued by other workers just before ours finished.
        ServeAll();
        DropIdleDispatcher();
    }
    thread_.join();
}

bool Thread::Synchronize(const std::function<void()>& fn)
{
    if (IsUiThread()) {
        fn();
        return true;
    }
    return QueueAndWait(fn, nullptr, state_.get(),
                        std::shared_ptr<const std::atomic<bool>>(state_, &state_->releasing));
}

} // namespace platform
