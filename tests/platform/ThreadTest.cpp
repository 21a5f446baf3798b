#include "platform/Thread.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using platform::Synchronize;
using platform::Thread;

namespace {

// A worker that runs a given body; its destructor stops it the way every
// derived class must, before its own members go away.
class LambdaThread : public Thread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body, std::function<void()> onTerminate = {})
        : body_(std::move(body)), onTerminate_(std::move(onTerminate)) {}
    ~LambdaThread() override
    {
        Terminate();
        WaitFor();
    }
    using Thread::Synchronize;

protected:
    void Execute() override { body_(*this); }
    void OnTerminate() override
    {
        if (onTerminate_)
            onTerminate_();
    }

private:
    std::function<void(LambdaThread&)> body_;
    std::function<void()> onTerminate_;
};

// Spins (without serving anything) until `flag` is set, then gives the worker a
// moment to get from setting it into the queue. Whether or not it got there,
// the outcome the tests check is the same; the pause only makes the queued
// path the one usually taken.
void AwaitWorkerAboutToQueue(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(30ms);
}

} // namespace

TEST(Thread, SynchronizeOnUiThreadRunsAtOnce)
{
    ASSERT_TRUE(platform::IsUiThread());
    bool ran = false;
    EXPECT_TRUE(Synchronize([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

// A worker that synchronises while the UI thread sits in a nested modal loop
// is served inside that loop; a timer closes the box once the call ran.
struct ModalCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
};

void PrintTo(const ModalCase& c, std::ostream* os) { *os << c.name; }

class SynchronizeInModalLoop : public ::testing::TestWithParam<ModalCase> {};

TEST_P(SynchronizeInModalLoop, IsServedInsideTheLoop)
{
    std::unique_ptr<QDialog> box = GetParam().make();
    std::atomic<bool> ran{false};
    bool ranInsideModal = false;
    bool ranOnUiThread = false;
    QDialog* modal = box.get();

    LambdaThread worker([&](LambdaThread& self) {
        self.Synchronize([&] {
            ranOnUiThread = platform::IsUiThread();
            ranInsideModal = QApplication::activeModalWidget() == modal;
            ran = true;
        });
    });

    int ticks = 0;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, modal, [&] {
        // Bounded: the box closes after ~10 s even if the call never came.
        if (ran.load() || ++ticks > 2000)
            modal->done(0);
    });
    QTimer::singleShot(0, modal, [&] {
        closer.start();
        worker.Start();
    });
    modal->exec();
    worker.WaitFor();

    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(ranInsideModal);
    EXPECT_TRUE(ranOnUiThread);
}

INSTANTIATE_TEST_SUITE_P(
    Thread, SynchronizeInModalLoop,
    ::testing::Values(ModalCase{"Dialog", [] { return std::make_unique<QDialog>(); }},
                      ModalCase{"MessageBox",
                                [] {
                                    return std::make_unique<QMessageBox>(QMessageBox::Information, "確認", "text",
                                                                         QMessageBox::Ok);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Thread, WaitForServesTheWorkersCalls)
{
    const std::thread::id ui = std::this_thread::get_id();
    int served = 0;
    bool allOnUi = true;
    LambdaThread worker([&](LambdaThread& self) {
        for (int i = 0; i < 20; ++i)
            self.Synchronize([&] {
                ++served;
                allOnUi = allOnUi && std::this_thread::get_id() == ui;
            });
    });
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(served, 20);
    EXPECT_TRUE(allOnUi);
}

TEST(Thread, WaitServingSynchronizeServesPlainWorkers)
{
    std::atomic<bool> done{false};
    bool ran = false;
    std::thread worker([&] {
        EXPECT_TRUE(Synchronize([&] { ran = true; }));
        done = true;
    });
    platform::WaitServingSynchronize([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(ran);
}

// Deleting a worker blocked in its own Synchronize releases the call: the
// delete returns, the call never runs and the worker sees it was not served.
TEST(Thread, DeletingTerminatedWorkerReleasesItsPendingCall)
{
    std::atomic<bool> aboutToQueue{false};
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    auto* worker = new LambdaThread([&](LambdaThread& self) {
        aboutToQueue = true;
        result = self.Synchronize([&] { ran = true; }) ? 1 : 0;
        // A terminated thread's later calls are refused straight away.
        if (self.Synchronize([&] { ran = true; }))
            result = 2;
    });
    worker->Start();
    AwaitWorkerAboutToQueue(aboutToQueue);
    delete worker;

    EXPECT_FALSE(ran.load());
    EXPECT_EQ(result.load(), 0);
}

// Sets a flag when the last copy goes: captured by a worker's body, it tells
// when the worker has been deleted.
struct DeletionMark {
    std::atomic<bool>& deleted;
    ~DeletionMark() { deleted = true; }
};

// An owner that can wait no longer leaves its worker behind: the worker's
// calls are refused without the UI thread serving anything, and it frees
// itself once its run ends.
TEST(Thread, AnAbandonedWorkerGetsNoCallsAndDeletesItselfWhenItEnds)
{
    std::atomic<bool> go{false};
    std::atomic<bool> deleted{false};
    std::atomic<int> result{-1};
    auto mark = std::make_shared<DeletionMark>(deleted);
    auto* worker = new LambdaThread([&go, &result, mark](LambdaThread& self) {
        while (!go.load())
            std::this_thread::sleep_for(1ms);
        result = self.Synchronize([] {}) ? 1 : 0;
    });
    mark.reset();
    worker->Start();
    worker->Abandon();
    EXPECT_FALSE(deleted.load());
    go = true;
    for (int waited = 0; waited < 20000 && !deleted.load(); ++waited)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(deleted.load());
    EXPECT_EQ(result.load(), 0);
}

TEST(Thread, AnAbandonedWorkerThatHasEndedOrNeverStartedIsDeletedAtOnce)
{
    for (const bool start : {true, false}) {
        std::atomic<bool> deleted{false};
        auto mark = std::make_shared<DeletionMark>(deleted);
        auto* worker = new LambdaThread([mark](LambdaThread&) {});
        mark.reset();
        if (start) {
            worker->Start();
            platform::WaitServingSynchronize([&] { return worker->Finished(); });
        }
        worker->Abandon();
        EXPECT_TRUE(deleted.load()) << start;
    }
}

TEST(Thread, TerminateCallsTheHookOnceOnTheTerminatingThreadToEndABlockingWait)
{
    std::mutex m;
    std::condition_variable cv;
    bool abort = false;
    int hookCalls = 0;
    std::thread::id hookThread;

    LambdaThread worker(
        [&](LambdaThread&) {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return abort; });
        },
        [&] {
            std::lock_guard lock(m);
            ++hookCalls;
            hookThread = std::this_thread::get_id();
            abort = true;
            cv.notify_all();
        });
    worker.Start();
    worker.Terminate();
    worker.Terminate();
    worker.WaitFor();

    EXPECT_TRUE(worker.Terminated());
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(hookThread, std::this_thread::get_id());
}

// A call tied to a target is dropped when the target asks for release or dies
// before the call is served; a target being released refuses new calls.
enum class TargetEnd { Released, Deleted };

void PrintTo(TargetEnd end, std::ostream* os) { *os << (end == TargetEnd::Released ? "Released" : "Deleted"); }

class SynchronizeTarget : public ::testing::TestWithParam<TargetEnd> {};

TEST_P(SynchronizeTarget, CallIsDroppedWhenTargetGoesAway)
{
    auto target = std::make_unique<QObject>();
    const QObject* raw = target.get();
    std::atomic<bool> aboutToQueue{false};
    std::atomic<bool> ran{false};
    std::atomic<int> first{-1};
    std::atomic<bool> refuseChecked{false};
    std::atomic<int> second{-1};

    std::thread worker([&] {
        aboutToQueue = true;
        first = Synchronize([&] { ran = true; }, raw) ? 1 : 0;
        if (GetParam() == TargetEnd::Released)
            second = Synchronize([&] { ran = true; }, raw) ? 1 : 0;
        refuseChecked = true;
    });
    AwaitWorkerAboutToQueue(aboutToQueue);
    if (GetParam() == TargetEnd::Released)
        platform::ReleaseSynchronizeFor(raw);
    else
        target.reset();
    // Serving drops the call of a dead target rather than running it.
    platform::WaitServingSynchronize([&] { return refuseChecked.load(); });
    worker.join();

    EXPECT_FALSE(ran.load());
    EXPECT_EQ(first.load(), 0);
    if (GetParam() == TargetEnd::Released) {
        EXPECT_EQ(second.load(), 0);
        EXPECT_FALSE(Synchronize([&] { ran = true; }, raw)) << "the UI thread honours the release too";
    }
}

INSTANTIATE_TEST_SUITE_P(Thread, SynchronizeTarget, ::testing::Values(TargetEnd::Released, TargetEnd::Deleted),
                         [](const auto& info) {
                             return info.param == TargetEnd::Released ? std::string("Released")
                                                                      : std::string("Deleted");
                         });

TEST(Thread, ExceptionsStayOnTheirOwnThread)
{
    std::atomic<bool> caughtInWorker{false};
    LambdaThread fromSync([&](LambdaThread& self) {
        try {
            self.Synchronize([] { throw std::runtime_error("in the UI thread"); });
        } catch (const std::runtime_error&) {
            caughtInWorker = true;
        }
    });
    fromSync.Start();
    fromSync.WaitFor();
    EXPECT_TRUE(caughtInWorker.load()) << "a served call's exception reaches the worker";

    LambdaThread fromExecute([](LambdaThread&) { throw std::logic_error("escaped Execute"); });
    fromExecute.Start();
    fromExecute.WaitFor();
    EXPECT_TRUE(fromExecute.Finished());
    ASSERT_TRUE(fromExecute.FatalException());
    EXPECT_THROW(std::rethrow_exception(fromExecute.FatalException()), std::logic_error);
}

TEST(Thread, DeletingANeverStartedThreadDoesNotBlock)
{
    auto* idle = new LambdaThread([](LambdaThread&) {});
    delete idle;
    SUCCEED();
}

// Several workers and a plain thread synchronise at once while the UI thread
// alternates between waiting, terminating and deleting them. Every call is
// either served exactly once or released, and nothing locks up.
TEST(Thread, NoDeadlockUnderRepetition)
{
    constexpr int kRounds = 300;
    std::atomic<bool> stopPlain{false};
    std::atomic<int> plainServed{0};
    std::thread plain([&] {
        while (!stopPlain.load())
            if (Synchronize([&] { ++plainServed; }))
                std::this_thread::yield();
    });

    int served = 0;
    std::atomic<int> reportedServed{0};
    for (int round = 0; round < kRounds; ++round) {
        auto a = std::make_unique<LambdaThread>([&](LambdaThread& self) {
            for (int i = 0; i < 3 && !self.Terminated(); ++i)
                if (self.Synchronize([&] { ++served; }))
                    ++reportedServed;
        });
        auto b = std::make_unique<LambdaThread>([&](LambdaThread& self) {
            if (self.Synchronize([&] { ++served; }))
                ++reportedServed;
        });
        a->Start();
        b->Start();
        switch (round % 3) {
        case 0:
            a->WaitFor();
            b->WaitFor();
            break;
        case 1:
            a->Terminate();
            a.reset();
            b.reset();
            break;
        default:
            // Let a nested event loop serve some of them first.
            QCoreApplication::processEvents();
            b.reset();
            a.reset();
            break;
        }
    }
    stopPlain = true;
    platform::WaitServingSynchronize([&] { return plainServed.load() > 0; });
    std::atomic<bool> plainDone{false};
    std::thread joiner([&] {
        plain.join();
        plainDone = true;
    });
    platform::WaitServingSynchronize([&] { return plainDone.load(); });
    joiner.join();

    EXPECT_EQ(served, reportedServed.load());
    EXPECT_GT(served, 0);
}
