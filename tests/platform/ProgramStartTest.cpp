// Starting other programs: the shell stand-in, a program started through
// pkexec and the touch keyboard, each against the probe program recording what it was given.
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

#include <unistd.h>

namespace {

// Arguments that a shell would have expanded, split or run.
const QStringList kAwkwardArguments{QStringLiteral("/start"), QStringLiteral("two words"),
                                    QStringLiteral("$(touch pwned); `id` | x > y"), QStringLiteral("スタッフ")};

// Replaces PATH for its lifetime and puts the saved value back when destroyed.
class ScopedPath {
public:
    explicit ScopedPath(const QString& path) : saved_(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(path)); }
    ~ScopedPath() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

} // namespace

// A trailing ".exe", in any case, is dropped; a bare name is looked up beside the test binary, a
// path keeps its folder, and a name without ".exe" comes back unchanged.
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
    // The record holds the canonical working folder, then each argument exactly as given, so
    // nothing was split or expanded; no "pwned" file shows the $(...) never ran.
    EXPECT_EQ(AwaitRecord(record), QStringList{QDir(dir.path()).canonicalPath()} + kAwkwardArguments);
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
}

TEST(Shell, MissingProgramIsReported)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    // Both a program that does not exist and an empty name must yield false.
    EXPECT_FALSE(platform::Shell::Start("NoSuchProgram.exe"));
    EXPECT_FALSE(platform::Shell::Start(""));
}

TEST(Elevation, AdministratorMeansEffectiveRoot)
{
    EXPECT_EQ(platform::Elevation::IsAdministrator(), geteuid() == 0);
}

// The probe serves as launcher only because it is an existing executable. An empty or nonexistent
// launcher gives NoLauncher; a missing policy, one naming another program, or one naming a path
// that merely starts with the program's gives NoPolicy; a policy naming a file that does not exist
// gives NoProgram.
TEST(Elevation, LaunchNeedsTheLauncherAPolicyThatNamesTheProgramAndTheProgram)
{
    QTemporaryDir policies;
    const QString program = ProbeProgram();
    const auto policy = [&](const QByteArray& text) {
        QFile file(policies.filePath("jp.example.policy"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    // Builds the policykit annotation that names the program a policy allows to run.
    const auto names = [](const QString& path) {
        return "<annotate key=\"org.freedesktop.policykit.exec.path\">" + path.toUtf8() + "</annotate>\n";
    };
    using platform::Elevation::LaunchCheck;
    const QString launcher = ProbeProgram();
    const QString missing = policies.filePath("missing");

    const struct {
        QString launcher;
        QByteArray policy; // empty: no policy file
        QString program;
        LaunchCheck expected;
    } cases[] = {
        {QString(), names(program), program, LaunchCheck::NoLauncher},
        {policies.filePath("pkexec"), names(program), program, LaunchCheck::NoLauncher},
        {launcher, QByteArray(), program, LaunchCheck::NoPolicy},
        {launcher, names(QStringLiteral("/opt/other/writer")), program, LaunchCheck::NoPolicy},
        {launcher, names(program + QStringLiteral("-x")), program, LaunchCheck::NoPolicy},
        {launcher, names(missing), missing, LaunchCheck::NoProgram},
        {launcher, names(program), program, LaunchCheck::Ready},
    };
    for (const auto& c : cases) {
        // Each case starts without a policy file, so one left by the previous case cannot count.
        QFile::remove(policies.filePath("jp.example.policy"));
        if (!c.policy.isEmpty())
            policy(c.policy);
        EXPECT_EQ(platform::Elevation::CheckLaunch(c.program, c.launcher, policies.path()), c.expected)
            << c.launcher.toStdString() << " " << c.policy.toStdString();
    }
}

TEST(Elevation, LauncherRunsTheProgramAloneAsAChildWithItsInputAndOutputPiped)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    // The QProcess is parented to owner, so it is destroyed with owner when the lambda returns;
    // closing the write channel gives the program end of input so cat can finish.
    const auto run = [](const StandInPkexec& pkexec, const QString& program, const QByteArray& input) {
        QObject owner;
        QProcess* launched = platform::Elevation::StartElevated(program, &owner, pkexec.Path());
        if (!launched)
            return QByteArray("<not started>");
        EXPECT_EQ(launched->parent(), &owner);
        launched->write(input);
        launched->closeWriteChannel();
        EXPECT_TRUE(launched->waitForFinished(20000));
        EXPECT_EQ(launched->exitCode(), 0);
        return launched->readAllStandardOutput();
    };

    const QString cat = QStringLiteral("/bin/cat");
    StandInPkexec forCat(cat);
    EXPECT_EQ(run(forCat, cat, "the values\n"), QByteArray("the values\n"));
    // The program's path and nothing else on the command line.
    ASSERT_TRUE(forCat.AwaitRecord());
    EXPECT_EQ(forCat.Parent(), ::getpid());
    EXPECT_EQ(forCat.Arguments(), QStringList{cat});

    // The caller's environment stays with the caller.
    const QString env = QStringLiteral("/usr/bin/env");
    StandInPkexec forEnv(env);
    // A variable set in the caller must not reach the program, while PKEXEC_UID must carry the
    // caller's uid.
    qputenv("MORVANE_REGISTRY", "/tmp/planted/registry.ini");
    const QByteArray environment = run(forEnv, env, QByteArray());
    qunsetenv("MORVANE_REGISTRY");
    EXPECT_TRUE(environment.contains("PKEXEC_UID=" + QByteArray::number(::getuid()) + "\n")) << environment.constData();
    EXPECT_FALSE(environment.contains("MORVANE_REGISTRY")) << environment.constData();
}

TEST(TouchKeyboard, ResolvesTheConfiguredProgramElseTheDefaultOnPath)
{
    // An empty owner-executable file with the default name stands for the default keyboard on
    // PATH.
    QTemporaryDir withDefault;
    QFile fake(withDefault.filePath(platform::TouchKeyboard::kDefaultProgram));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    fake.close();
    QTemporaryDir empty;

    // Each case points PATH at its folder: blank or empty configuration falls back to the default
    // found on PATH, an empty result when none is there, and a configured command comes back
    // trimmed.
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
    // The working folder plus two arguments, with the quotes removed from both the program and its
    // size.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.mid(1), (QStringList{"--size", "200x100"}));

    // The probe records and ends; then nothing is left to show.
    for (int i = 0; i < 1000 && platform::TouchKeyboard::IsRunning(); ++i)
        QThread::msleep(10);
    QTemporaryDir empty;
    ScopedPath path(empty.path());
    // Once the probe has ended, with no configured command and nothing on PATH, Show has nothing
    // to start and returns false.
    EXPECT_FALSE(platform::TouchKeyboard::Show());
}
