// Worker threads and synchronised calls into the UI thread.
//
// The UI thread (the thread of the QCoreApplication instance) owns every form
// and timer; workers never touch a widget. A worker hands work to the UI
// thread with Synchronize and blocks until it has run. The UI thread never
// waits plainly on a worker: WaitFor and the other waits below keep serving
// the synchronise queue, so a worker blocked in Synchronize can always finish.
#pragma once

#include <QPointer>
#include <QObject>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

// True on the thread that owns the QCoreApplication.
bool IsUiThread();

// Runs fn on the UI thread. On the UI thread itself: at once. On a worker: the
// call is queued, the UI thread is woken with one posted event, and the worker
// blocks until fn has run. Nested modal loops (QDialog::exec, QMessageBox)
// serve the queue too. When `target` is given and is destroyed before the call
// is served, or ReleaseSynchronizeFor(target) is called, fn is dropped without
// running. Returns true when fn ran. An exception thrown by fn reaches the
// caller of Synchronize, on its own thread.
// Needs a QCoreApplication: without one a worker's call waits until someone
// calls ServeSynchronizeQueue.
bool Synchronize(const std::function<void()>& fn, const QObject* target = nullptr);

// Drops every queued call whose target is `target`, waking their workers, and
// refuses later calls for it while it lives. A target calls this at the start
// of its destruction.
void ReleaseSynchronizeFor(const QObject* target);

// Serves queued synchronised calls now (UI thread only).
void ServeSynchronizeQueue();

// Waits on the UI thread until `done` is true, serving synchronised calls (and
// nothing else) meanwhile. On a worker it simply polls.
void WaitServingSynchronize(const std::function<bool()>& done);

// How many synchronised calls wait to be served right now; lets a test hold
// the UI thread until a worker's call is queued.
std::size_t QueuedSynchronizeCalls();

// Makes a WaitServingSynchronize look at its condition now instead of at its
// next periodic look; for a worker that has just made that condition true.
void WakeSynchronizeWaiters();

// The worker-thread contract: Execute runs in the worker; Terminate sets a
// flag and calls OnTerminate (which aborts a blocking call); WaitFor joins.
// The owner deletes the object; the destructor terminates and waits.
//
// By the time ~Thread runs, the derived part is gone: OnTerminate is no longer
// the override and Execute may still be reading members. A derived class whose
// Execute uses its own members (nearly all) therefore starts its destructor
// with `Terminate(); WaitFor();`.
//
// An exception escaping Execute ends the run, not the process: it is logged and
// kept in FatalException().
class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Start();
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    bool Finished() const { return finished_.load(); }
    bool Started() const { return started_; }
    // Joins the worker; on the UI thread it serves synchronised calls while it
    // waits. Once the thread is terminated, its own pending Synchronize calls
    // are released instead of run: the owner no longer wants their results.
    void WaitFor();
    // What escaped Execute, if anything; read it once Finished().
    std::exception_ptr FatalException() const { return fatal_; }
    // For an owner that can wait no longer (it is going away while Execute is
    // stuck in a call nothing can abort): its own Synchronize calls are
    // released from now on, and the object deletes itself, on its own thread,
    // once Execute has ended (at once when it already has). The owner must
    // forget the object; Execute must then touch nothing but its own members.
    void Abandon();

protected:
    virtual void Execute() = 0;
    // Called by the first Terminate, on the terminating thread, to abort a
    // blocking call. Must be safe against Execute running at the same time.
    virtual void OnTerminate() {}
    // Synchronize tied to this thread: released without running once the
    // thread is terminated and its owner waits for it or deletes it.
    bool Synchronize(const std::function<void()>& fn);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    bool started_ = false;
    bool abandoned_ = false; // guarded by the synchronise queue's mutex
    std::exception_ptr fatal_;

    void Run();
    void ReleaseOwnCalls();
};

} // namespace platform
