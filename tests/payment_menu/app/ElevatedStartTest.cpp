// The copy restarted with administrator rights starts while the first copy
// is still closing: it waits for the first one to end instead of being
// turned away as a second start.
#include "fixtures/MenuFixture.h"

#include "app/WinMain.h"

#include "platform/SingleInstance.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class ElevatedStartTest : public MenuFixture {};

TEST_F(ElevatedStartTest, RestartedCopyWaitsForTheFirstToEndAndThenRuns)
{
    QTemporaryDir runtime;
    QTemporaryDir secondFolder;
    ASSERT_TRUE(runtime.isValid() && secondFolder.isValid());

    auto first = std::make_unique<platform::SingleInstance>(QStringLiteral("Tazunadeck"), runtime.path());
    ASSERT_TRUE(ClaimMenuInstance(*first));

    const QString program = QDir(secondFolder.path()).filePath(QStringLiteral("Tazunadeck"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_BIN_DIR "/Tazunadeck"), program));
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), secondFolder.path()); // not where the first copy's lock is
    second.setProcessEnvironment(env);
    second.start(program, {QStringLiteral("/elevated"), QStringLiteral("--instance-folder=") + runtime.path()});
    ASSERT_TRUE(second.waitForStarted(10000));

    // Still waiting while the first copy holds the name: a plain second start
    // would have ended at once.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(second.state(), QProcess::Running);

    first.reset(); // the first copy ends

    qint64 owner = 0;
    QString host;
    QString application;
    const QString lockPath = QDir(runtime.path()).filePath(QStringLiteral("Tazunadeck.lock"));
    clock.restart();
    while (owner != second.processId() && clock.elapsed() < 20000) {
        QLockFile probe(lockPath);
        if (!probe.getLockInfo(&owner, &host, &application))
            owner = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(owner, second.processId());
    EXPECT_EQ(second.state(), QProcess::Running);

    second.terminate();
    if (!second.waitForFinished(10000)) {
        second.kill();
        second.waitForFinished(5000);
    }
}

TEST(MenuStartOptions, OnlyTheRestartArgumentMakesAStartWait)
{
    EXPECT_EQ(MenuStartOptionsFromArguments({QStringLiteral("Tazunadeck")}).waitForPreviousMs, 0);
    const MenuStartOptions restarted = MenuStartOptionsFromArguments(
        {QStringLiteral("Tazunadeck"), QStringLiteral("/elevated"), QStringLiteral("--instance-folder=/run/x")});
    EXPECT_EQ(restarted.waitForPreviousMs, kElevatedStartWaitMs);
    EXPECT_EQ(restarted.instanceFolder, QStringLiteral("/run/x"));
    EXPECT_TRUE(restarted.programFolder.isEmpty());
}

} // namespace
