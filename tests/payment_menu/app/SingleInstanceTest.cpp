// One menu per session: a second start of the real program brings the
// running menu forward and ends without creating anything.
#include "fixtures/MenuFixture.h"

#include "app/WinMain.h"

#include "platform/SingleInstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

class SingleInstanceTest : public MenuFixture {};

TEST_F(SingleInstanceTest, SecondStartRaisesTheRunningMenuAndCreatesNothing)
{
    QTemporaryDir runtime;
    QTemporaryDir secondFolder;
    ASSERT_TRUE(runtime.isValid() && secondFolder.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // This process is the running menu.
    platform::SingleInstance instance(QStringLiteral("Tazunadeck"), runtime.path());
    ASSERT_TRUE(ClaimMenuInstance(instance));
    StartMenu();
    Menu()->showMinimized();
    ASSERT_TRUE(Menu()->windowState() & Qt::WindowMinimized);

    // The real program, from a folder of its own so that anything it
    // created would show there.
    const QString program = QDir(secondFolder.path()).filePath(QStringLiteral("Tazunadeck"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_BIN_DIR "/Tazunadeck"), program));
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    second.start(program, {});
    ASSERT_TRUE(second.waitForStarted(10000));

    QElapsedTimer clock;
    clock.start();
    while (second.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        second.waitForFinished(20);
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning) << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(QDir(secondFolder.path()).filePath(QStringLiteral("settlement.db"))));

    // The activation arrives over a local socket: let it be served.
    for (int i = 0; i < 200 && (Menu()->windowState() & Qt::WindowMinimized); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(Menu()->windowState() & Qt::WindowMinimized);
}

} // namespace
