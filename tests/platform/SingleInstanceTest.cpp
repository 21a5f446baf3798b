#include "ProbeSupport.h"

#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr int kFirst = 10;
constexpr int kSecond = 20;

// Runs the probe as another start of the program; the test's event loop keeps
// turning meanwhile so that our instance can answer it. Bounded at ~20 s.
int StartAnotherInstance(const QString& name, const QString& folder)
{
    QProcess probe;
    probe.start(ProbeProgram(), {"single-instance", name, folder});
    if (!probe.waitForStarted(5000))
        return -1;
    for (int i = 0; i < 2000 && !probe.waitForFinished(10); ++i)
        QCoreApplication::processEvents();
    if (probe.state() != QProcess::NotRunning) {
        probe.kill();
        probe.waitForFinished();
        return -2;
    }
    return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -3;
}

} // namespace

TEST(SingleInstance, SecondStartRaisesTheFirstAndLearnsToExit)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    QTemporaryDir folder;
    const QString name = "Tazunadeck";

    // A first instance that died without cleaning up leaves a stale lock and
    // socket; the next start must own the name all the same.
    ASSERT_EQ(StartAnotherInstance(name, folder.path()), kFirst);

    int activations = 0;
    {
        platform::SingleInstance instance(name, folder.path());
        ASSERT_TRUE(instance.Acquire());
        EXPECT_TRUE(instance.IsPrimary());
        instance.SetActivationHandler([&] { ++activations; });

        EXPECT_EQ(StartAnotherInstance(name, folder.path()), kSecond);
        EXPECT_EQ(StartAnotherInstance(name, folder.path()), kSecond);
        for (int i = 0; i < 200 && activations < 2; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(activations, 2);
    }
    EXPECT_EQ(StartAnotherInstance(name, folder.path()), kFirst) << "the name is free once the owner ends";
}

TEST(SingleInstance, RaisesTheWindowByItsTitle)
{
    QWidget menu;
    menu.setWindowTitle("Tazunaメニュー");
    menu.show();
    menu.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(platform::SingleInstance::RaiseWindowTitled("Tazunaメニュー"));
    EXPECT_FALSE(menu.windowState().testFlag(Qt::WindowMinimized));
    EXPECT_FALSE(platform::SingleInstance::RaiseWindowTitled("Other"));
}
