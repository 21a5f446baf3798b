// The copy pkexec starts serves the account panel beside the first copy,
// which holds the single-instance name and waits for it; "/elevated" outside
// pkexec is an ordinary start.
#include "fixtures/MenuFixture.h"

#include "app/WinMain.h"

#include "platform/SingleInstance.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// This process holds the single-instance name in a private runtime folder, and a copy of the real
// program in an otherwise empty folder plays the second start.
class ElevatedStartTest : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        ASSERT_TRUE(runtime_.isValid() && programFolder_.isValid());
        first_ = std::make_unique<platform::SingleInstance>(QStringLiteral("Tazunadeck"), runtime_.path());
        ASSERT_TRUE(ClaimMenuInstance(*first_));
        // This program_ is the QString declared below, which hides the fixture's member of the
        // same name.
        program_ = QDir(programFolder_.path()).filePath(QStringLiteral("Tazunadeck"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_BIN_DIR "/Tazunadeck"), program_));
    }

    void TearDown() override
    {
        // A copy still running, such as one showing the account panel, is asked to end, then
        // killed after ten seconds, so it never outlives the test.
        if (second_.state() != QProcess::NotRunning) {
            second_.terminate();
            if (!second_.waitForFinished(10000)) {
                second_.kill();
                second_.waitForFinished(5000);
            }
        }
        MenuFixture::TearDown();
    }

    void StartSecond(const QStringList& arguments, const QByteArray& requester = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        // Any PKEXEC_UID inherited from the runner is removed first, so only a call given a
        // requester starts a copy that looks started by pkexec.
        env.remove(QStringLiteral("PKEXEC_UID"));
        if (!requester.isEmpty())
            env.insert(QStringLiteral("PKEXEC_UID"), QString::fromLatin1(requester));
        second_.setProcessEnvironment(env);
        second_.start(program_, arguments);
        ASSERT_TRUE(second_.waitForStarted(10000));
    }

    // Reads the process id written in the lock file; 0 when the file is missing or unreadable. The
    // host and application outputs are only there because getLockInfo requires them.
    qint64 LockOwner() const
    {
        qint64 owner = 0;
        QString host;
        QString application;
        QLockFile probe(QDir(runtime_.path()).filePath(QStringLiteral("Tazunadeck.lock")));
        return probe.getLockInfo(&owner, &host, &application) ? owner : 0;
    }

    QTemporaryDir runtime_;
    QTemporaryDir programFolder_;
    std::unique_ptr<platform::SingleInstance> first_;
    QString program_;
    QProcess second_;
};

TEST_F(ElevatedStartTest, ElevatedArgumentOutsidePkexecIsAnOrdinarySecondStart)
{
    // Without PKEXEC_UID, "/elevated" must end like any second start: exit code 0, with the lock
    // still naming this process.
    StartSecond({QStringLiteral("/elevated")});
    ASSERT_TRUE(second_.waitForFinished(20000));
    EXPECT_EQ(second_.exitCode(), 0);
    EXPECT_EQ(LockOwner(), qint64(::getpid()));
}

TEST_F(ElevatedStartTest, CopyStartedByPkexecRunsBesideTheFirstAndLeavesItsName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root plays the copy that pkexec starts";
    StartSecond({QStringLiteral("/elevated")}, "65534");
    // A start turned away ends at once; this one shows the account panel.
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 1.5 seconds while serving events; a copy still running afterwards was not
    // turned away.
    while (clock.elapsed() < 1500 && second_.state() == QProcess::Running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(second_.state(), QProcess::Running);
    EXPECT_EQ(LockOwner(), qint64(::getpid()));
    // Nothing written into the program folder by merely starting.
    EXPECT_EQ(QDir(programFolder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tazunadeck")});
}

TEST(MenuStartOptions, OnlyTheElevatedArgumentIsTakenAndNoPlace)
{
    EXPECT_FALSE(MenuStartOptionsFromArguments({QStringLiteral("Tazunadeck")}).elevated);
    // The instance-folder option is ignored: only "/elevated" is read, and both folders stay
    // empty.
    const MenuStartOptions restarted = MenuStartOptionsFromArguments(
        {QStringLiteral("Tazunadeck"), QStringLiteral("/elevated"), QStringLiteral("--instance-folder=/run/x")});
    EXPECT_TRUE(restarted.elevated);
    EXPECT_TRUE(restarted.instanceFolder.isEmpty());
    EXPECT_TRUE(restarted.programFolder.isEmpty());
}

} // namespace
