// Starting other programs: the shell stand-in, the elevated restart and the
// touch keyboard, each against the probe program recording what it was given.
#include "ProbeSupport.h"
#include "StandInPkexec.h"

#include "platform/AtomicWrite.h"
#include "platform/DynamicLibrary.h"
#include "platform/Elevation.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/TouchKeyboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Arguments that a shell would have expanded, split or run.
const QStringList kAwkwardArguments{QStringLiteral("/start"), QStringLiteral("two words"),
                                    QStringLiteral("$(touch pwned); `id` | x > y"), QStringLiteral("スタッフ")};

class ScopedPath {
public:
    explicit ScopedPath(const QString& path) : saved_(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(path)); }
    ~ScopedPath() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

} // namespace

TEST(Shell, ExeNamesMeanOurSiblingPrograms)
{
    const QString here = QCoreApplication::applicationDirPath();
    EXPECT_EQ(platform::Shell::ProgramPath("Tazuna.exe"), here + "/Tazuna");
    EXPECT_EQ(platform::Shell::ProgramPath("Prentova.EXE"), here + "/Prentova");
    EXPECT_EQ(platform::Shell::ProgramPath("/opt/tazuna/Tazuna.exe"), "/opt/tazuna/Tazuna");
    EXPECT_EQ(platform::Shell::ProgramPath("onboard"), "onboard");
}

TEST(Shell, StartsDetachedWithArgumentsVerbatimInTheGivenFolder)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    QTemporaryDir dir;
    const QString record = dir.filePath("record");
    RecordInto recording(record);

    // "platform_probe.exe" maps to the probe beside this test binary.
    ASSERT_TRUE(platform::Shell::Start("platform_probe.exe", kAwkwardArguments, dir.path()));
    EXPECT_EQ(AwaitRecord(record), QStringList{QDir(dir.path()).canonicalPath()} + kAwkwardArguments);
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
}

TEST(Shell, MissingProgramIsReported)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    EXPECT_FALSE(platform::Shell::Start("NoSuchProgram.exe"));
    EXPECT_FALSE(platform::Shell::Start(""));
}

TEST(Elevation, AdministratorMeansEffectiveRoot)
{
    EXPECT_EQ(platform::Elevation::IsAdministrator(), geteuid() == 0);
}

TEST(Elevation, LauncherIsGivenTheProgramAndItsArgumentsOnly)
{
    // Whatever the caller's environment holds, nothing of it travels: no
    // env, no store path, and a folder holding "=" stays a path.
    qputenv("MORVANE_REGISTRY", "/tmp/planted/registry.ini");
    qputenv("DISPLAY", ":7");
    const QStringList arguments{"/elevated"};
    for (const QString& program : {QStringLiteral("/opt/tazuna/Tazunadeck.exe"), QStringLiteral("/opt/a=b/Tazunadeck"),
             QStringLiteral("Tazunadeck.exe")}) {
        const QStringList command = platform::Elevation::RestartCommand(program, arguments);
        EXPECT_EQ(command, QStringList{QFileInfo(platform::Shell::ProgramPath(program)).absoluteFilePath()} + arguments)
            << program.toStdString();
    }
    qunsetenv("MORVANE_REGISTRY");
    qunsetenv("DISPLAY");
}

TEST(Elevation, RestartNeedsTheLauncherAndAPolicyThatNamesTheProgramAndKeepsItsDisplay)
{
    QTemporaryDir policies;
    const QString program = QCoreApplication::applicationDirPath() + "/Tazunadeck";
    const auto policy = [&](const QByteArray& text) {
        QFile file(policies.filePath("jp.example.policy"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    const QByteArray names = "<annotate key=\"org.freedesktop.policykit.exec.path\">" + program.toUtf8() + "</annotate>\n";
    const QByteArray keepsDisplay = "<annotate key=\"org.freedesktop.policykit.exec.allow_gui\">true</annotate>\n";
    using platform::Elevation::RestartCheck;
    const QString launcher = ProbeProgram();

    EXPECT_EQ(platform::Elevation::CheckRestart("Tazunadeck.exe", QString(), policies.path()), RestartCheck::NoLauncher);
    EXPECT_EQ(platform::Elevation::CheckRestart("Tazunadeck.exe", policies.filePath("pkexec"), policies.path()),
        RestartCheck::NoLauncher);
    EXPECT_EQ(platform::Elevation::CheckRestart("Tazunadeck.exe", launcher, policies.path()), RestartCheck::NoPolicy);
    policy(names);
    EXPECT_EQ(platform::Elevation::CheckRestart("Tazunadeck.exe", launcher, policies.path()), RestartCheck::NoPolicy);
    policy("<annotate key=\"org.freedesktop.policykit.exec.path\">/opt/other/Tazunadeck</annotate>\n" + keepsDisplay);
    EXPECT_EQ(platform::Elevation::CheckRestart("Tazunadeck.exe", launcher, policies.path()), RestartCheck::NoPolicy);
    policy(names + keepsDisplay);
    EXPECT_EQ(platform::Elevation::CheckRestart("Tazunadeck.exe", launcher, policies.path()), RestartCheck::Ready);
}

TEST(Elevation, LauncherRunsAsAChildOfTheCallerThatWaitsForIt)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    StandInPkexec pkexec{QString()};
    QObject owner;
    QProcess* launcher = platform::Elevation::StartElevated("Tazunadeck.exe", {"/elevated"}, &owner);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->parent(), &owner);
    ASSERT_TRUE(launcher->waitForFinished(20000));
    // A stand-in that, like pkexec, refuses an orphaned caller: it ran, and
    // its parent was this process.
    EXPECT_EQ(launcher->exitCode(), 0);
    ASSERT_TRUE(pkexec.AwaitRecord());
    EXPECT_EQ(pkexec.Parent(), ::getpid());
    EXPECT_EQ(pkexec.Arguments(), (QStringList{QCoreApplication::applicationDirPath() + "/Tazunadeck", "/elevated"}));
}

TEST(Elevation, StandInRefusesACallerWhoseParentIsGone)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    // What the old detached start did: the launcher's parent ends at once.
    // This test adopts the orphan itself (a machine may have a subreaper of
    // its own instead of PID 1), so the stand-in sees its parent gone the
    // same way everywhere.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    StandInPkexec pkexec{QString()};
    pkexec.TreatAsInit(::getpid());
    pkexec.Hold();
    EXPECT_TRUE(QProcess::startDetached(StandInPkexec::Script(), {"/opt/tazuna/Tazunadeck"}));
    EXPECT_TRUE(pkexec.AwaitRefusal());
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(Elevation, ElevatedCopyTakesNoPlaceFromItsCallersEnvironment)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root plays the copy that pkexec starts";
    qputenv("MORVANE_REGISTRY", "/tmp/planted/registry.ini");
    qputenv("TAZUNADECK_PKEXEC", QFile::encodeName(ProbeProgram()));
    qputenv("TAZUNADECK_POLKIT_ACTIONS", "/tmp/planted");
    EXPECT_EQ(platform::Registry::StorePath(), "/tmp/planted/registry.ini");
    EXPECT_EQ(platform::Elevation::PolicyFolder(), "/tmp/planted");
    EXPECT_FALSE(platform::Elevation::IsElevatedCopy());

    qputenv("PKEXEC_UID", "65534");
    EXPECT_TRUE(platform::Elevation::IsElevatedCopy());
    EXPECT_EQ(platform::Registry::StorePath(), platform::Registry::MachineStorePath());
    EXPECT_EQ(platform::Elevation::PolicyFolder(), platform::Elevation::kPolicyFolder);
    EXPECT_NE(platform::Elevation::LauncherPath(), ProbeProgram());
    const auto requester = platform::Elevation::ElevatedRequester();
    ASSERT_TRUE(requester.has_value());
    EXPECT_EQ(requester->uid, uid_t(65534));
    EXPECT_EQ(requester->gid, ::getpwuid(65534)->pw_gid);

    for (const char* name : {"PKEXEC_UID", "MORVANE_REGISTRY", "TAZUNADECK_PKEXEC", "TAZUNADECK_POLKIT_ACTIONS"})
        qunsetenv(name);
}

TEST(Elevation, WorkForTheRequesterRunsWithTheirRightsAndRootComesBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act for another user";
    const passwd* nobody = ::getpwuid(65534);
    ASSERT_NE(nobody, nullptr);
    const platform::Elevation::Requester requester{nobody->pw_uid, nobody->pw_gid, QString::fromLocal8Bit(nobody->pw_name)};
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString theirs = dir.filePath("Coinvane.ini");
    const QString roots = dir.filePath("roots.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(roots, "root's"));
    ASSERT_EQ(::chmod(QFile::encodeName(roots).constData(), 0644), 0);

    bool rootsRefused = false;
    EXPECT_TRUE(platform::Elevation::RunAsRequester(requester, [&] {
        rootsRefused = !platform::WriteFileAtomically(roots, "changed");
        return platform::WriteFileAtomically(theirs, "[cc]\r\n");
    }));
    EXPECT_TRUE(rootsRefused);
    EXPECT_EQ(::geteuid(), 0u);
    EXPECT_EQ(::getegid(), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, requester.uid);
    EXPECT_EQ(st.st_gid, requester.gid);
    QFile check(roots);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "root's");
}

TEST(TouchKeyboard, ResolvesTheConfiguredProgramElseTheDefaultOnPath)
{
    QTemporaryDir withDefault;
    QFile fake(withDefault.filePath(platform::TouchKeyboard::kDefaultProgram));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    fake.close();
    QTemporaryDir empty;

    const struct {
        const char* configured;
        const QTemporaryDir& path;
        const char* expected;
    } cases[] = {
        {"", withDefault, platform::TouchKeyboard::kDefaultProgram},
        {"   ", withDefault, platform::TouchKeyboard::kDefaultProgram},
        {"", empty, ""},
        {" mykeyboard --docked ", empty, "mykeyboard --docked"},
    };
    for (const auto& c : cases) {
        ScopedPath path(c.path.path());
        EXPECT_EQ(platform::TouchKeyboard::ResolveCommand(c.configured), QString::fromUtf8(c.expected))
            << "configured '" << c.configured << "'";
    }
}

TEST(TouchKeyboard, StartsTheConfiguredCommandOrNothing)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    QTemporaryDir dir;
    const QString record = dir.filePath("record");
    RecordInto recording(record);

    ASSERT_TRUE(platform::TouchKeyboard::Show("\"" + ProbeProgram() + "\" --size \"200x100\""));
    const QStringList lines = AwaitRecord(record);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.mid(1), (QStringList{"--size", "200x100"}));

    // The probe records and ends; then nothing is left to show.
    for (int i = 0; i < 1000 && platform::TouchKeyboard::IsRunning(); ++i)
        QThread::msleep(10);
    QTemporaryDir empty;
    ScopedPath path(empty.path());
    EXPECT_FALSE(platform::TouchKeyboard::Show());
}
