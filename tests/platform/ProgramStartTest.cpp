// Starting other programs: the shell stand-in, the elevated restart and the
// touch keyboard, each against the probe program recording what it was given.
#include "ProbeSupport.h"

#include "platform/DynamicLibrary.h"
#include "platform/Elevation.h"
#include "platform/Shell.h"
#include "platform/TouchKeyboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST(Elevation, RestartGoesThroughTheLauncherWithTheDisplayAndArgumentList)
{
    SKIP_WHEN_STARTING_PROCESSES_UNDER_TSAN();
    QTemporaryDir dir;
    const QString record = dir.filePath("record");
    RecordInto recording(record);
    qputenv("DISPLAY", ":7");

    ASSERT_TRUE(platform::Elevation::RestartElevated("Tazunadeck.exe", kAwkwardArguments, ProbeProgram()));
    const QStringList lines = AwaitRecord(record);
    qunsetenv("DISPLAY");

    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], "/usr/bin/env");
    EXPECT_TRUE(lines.contains("DISPLAY=:7"));
    const qsizetype program = lines.indexOf(QCoreApplication::applicationDirPath() + "/Tazunadeck");
    ASSERT_GT(program, 1) << lines.join('|').toStdString();
    EXPECT_EQ(lines.mid(program + 1), kAwkwardArguments);
}

TEST(Elevation, InstalledPolicyForTheProgramLetsPkexecStartItDirectly)
{
    QTemporaryDir policies;
    const QString program = QCoreApplication::applicationDirPath() + "/Tazunadeck";
    const QStringList arguments{"/elevated", "--instance-folder=/run/user/1000"};
    qputenv("DISPLAY", ":7");

    // No policy: through env, with the display handed on.
    QStringList command = platform::Elevation::RestartCommand("Tazunadeck.exe", arguments, policies.path());
    EXPECT_EQ(command.value(0), "/usr/bin/env");
    EXPECT_TRUE(command.contains("DISPLAY=:7"));
    EXPECT_EQ(command.mid(command.size() - 3), QStringList{program} + arguments);

    QFile policy(policies.filePath("jp.example.policy"));
    ASSERT_TRUE(policy.open(QIODevice::WriteOnly));
    policy.write("<annotate key=\"org.freedesktop.policykit.exec.path\">" + program.toUtf8()
        + "</annotate>\n<annotate key=\"org.freedesktop.policykit.exec.allow_gui\">true</annotate>\n");
    policy.close();
    const QByteArray store = qgetenv("MORVANE_REGISTRY");
    qunsetenv("MORVANE_REGISTRY");
    command = platform::Elevation::RestartCommand("Tazunadeck.exe", arguments, policies.path());
    EXPECT_EQ(command, QStringList{program} + arguments);

    // A store named for this session keeps the env way, which hands it on.
    qputenv("MORVANE_REGISTRY", "/tmp/session-store.ini");
    command = platform::Elevation::RestartCommand("Tazunadeck.exe", arguments, policies.path());
    EXPECT_TRUE(command.contains("MORVANE_REGISTRY=/tmp/session-store.ini"));
    if (store.isEmpty())
        qunsetenv("MORVANE_REGISTRY");
    else
        qputenv("MORVANE_REGISTRY", store);
    qunsetenv("DISPLAY");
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
