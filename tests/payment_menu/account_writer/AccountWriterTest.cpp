// The account store's writer as pkexec starts it: root, PKEXEC_UID naming the
// till's account, the values on standard input, and whatever umask, limits
// and signal settings the caller had. The build for tests takes the store
// from TAZUNADECK_TEST_STORE; everything else is the installed program's.
#include "Unprivileged.h"

#include "settings/AccountValues.h"


#include "platform/Registry.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kAccountKey = QStringLiteral("SOFTWARE\\MORVANE\\MV");
// Stands for the till's account or group in the tables below.
constexpr unsigned kTill = unsigned(-2);

struct WriterRun {
    int status = -1;
    QStringList errorLines;
};

struct stat StatOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class AccountWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the writer runs as root; only root can start it as pkexec does";
        till_ = FindTillAccount();
        if (!till_)
            GTEST_SKIP() << "no account of this machine has a primary group of its own to play the till's";
        ASSERT_TRUE(machine_.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(machine_.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(Etc()));
    }

    QString Etc() const { return machine_.filePath(QStringLiteral("etc")); }
    QString Folder() const { return Etc() + QStringLiteral("/morvane"); }
    QString Store() const { return Folder() + QStringLiteral("/registry.ini"); }

    static AccountValues Values(const QString& merchant = QStringLiteral("M-1"))
    {
        return AccountValues{QStringLiteral("fa-key"), QStringLiteral("fi-shop"), QStringLiteral("ca-key"),
            QStringLiteral("cs-secret"), merchant, QStringLiteral("pa$$ \"w\\rd\""), QStringLiteral("返品")};
    }

    // Starts the writer as pkexec would for `requester` (none: no
    // PKEXEC_UID); `inChild` runs in the child before the writer starts.
    WriterRun Write(const QByteArray& input, const QStringList& arguments = {}, std::optional<uid_t> requester = {},
        const std::function<void()>& inChild = {}) const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("TAZUNADECK_TEST_STORE"), Store());
        if (requester.value_or(till_->uid) != uid_t(-1))
            env.insert(QStringLiteral("PKEXEC_UID"), QString::number(requester.value_or(till_->uid)));
        // Planted where a careless program would look.
        env.insert(QStringLiteral("MORVANE_REGISTRY"), machine_.filePath(QStringLiteral("planted.ini")));
        QProcess writer;
        writer.setProcessEnvironment(env);
        if (inChild)
            writer.setChildProcessModifier(inChild);
        writer.start(QStringLiteral(ACCOUNT_WRITER_FOR_TESTS), arguments);
        EXPECT_TRUE(writer.waitForStarted(10000));
        writer.write(input);
        writer.closeWriteChannel();
        EXPECT_TRUE(writer.waitForFinished(30000));
        WriterRun run;
        run.status = writer.exitStatus() == QProcess::NormalExit ? writer.exitCode() : -1;
        run.errorLines = QString::fromUtf8(writer.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        return run;
    }

    QString Stored(const char* name) const
    {
        platform::Registry registry(Store());
        return registry.OpenKeyReadOnly(kAccountKey) ? registry.ReadString(QString::fromLatin1(name))
                                                     : QStringLiteral("<no key>");
    }

    // A store as an earlier write left it, root's with the till's group.
    void PlaceStore(const QByteArray& bytes, uid_t owner = 0, std::optional<gid_t> group = {}, mode_t mode = 0640) const
    {
        QDir().mkpath(Folder());
        ::chmod(QFile::encodeName(Folder()).constData(), 0755);
        WriteBytes(Store(), bytes);
        ::chown(QFile::encodeName(Store()).constData(), owner, group.value_or(till_->group));
        ::chmod(QFile::encodeName(Store()).constData(), mode);
    }

    QTemporaryDir machine_;
    std::optional<TillAccount> till_;
};

TEST_F(AccountWriterTest, FreshMachineGetsARootStoreOnlyTheTillsGroupReadsWhateverTheCallersUmaskAndLimits)
{
    // A caller with umask 000, and one that also sets a file-size limit far
    // below the store's. Root lifts the limit where it may (not in every
    // container); where it may not, the write fails whole.
    const auto umask000 = [] { ::umask(0); };
    const auto tinyFiles = [] {
        ::umask(0);
        const rlimit tiny{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    };
    const auto expectWholeOr = [&](const WriterRun& run, const QByteArray& old) {
        if (run.status == 0) {
            EXPECT_EQ(Stored("am"), QStringLiteral("M-limited"));
            EXPECT_EQ(Stored("ac"), Values().ac);
        } else {
            EXPECT_EQ(run.errorLines.size(), 1);
            EXPECT_EQ(ReadBytes(Store()), old);
        }
        EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            old.isEmpty() && run.status != 0 ? QStringList() : QStringList{QStringLiteral("registry.ini")});
    };
    expectWholeOr(Write(AccountWriterInput(Values(QStringLiteral("M-limited"))), {}, {}, tinyFiles), QByteArray());
    struct stat st = StatOf(Folder());
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0755));

    const WriterRun run = Write(AccountWriterInput(Values()), {}, {}, umask000);
    ASSERT_EQ(run.status, 0) << run.errorLines.join(u'\n').toStdString();
    EXPECT_TRUE(run.errorLines.isEmpty());
    st = StatOf(Store());
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, till_->group);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("registry.ini")});
    EXPECT_FALSE(QFile::exists(machine_.filePath(QStringLiteral("planted.ini"))));

    // Every value as typed, in the menu's order, and a terminal key, read the
    // way the payment library reads them.
    const AccountValues values = Values();
    EXPECT_EQ(Stored("fa"), values.fa);
    EXPECT_EQ(Stored("fi"), values.fi);
    EXPECT_EQ(Stored("ca"), values.ca);
    EXPECT_EQ(Stored("cs"), values.cs);
    EXPECT_EQ(Stored("am"), values.am);
    EXPECT_EQ(Stored("ap"), values.ap);
    EXPECT_EQ(Stored("ac"), values.ac);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(Stored("ag"))
                    .hasMatch())
        << Stored("ag").toStdString();
    const QString text = QString::fromUtf8(ReadBytes(Store()));
    qsizetype at = -1;
    for (const char* name : {"fa=", "fi=", "ca=", "cs=", "am=", "ag=", "ap=", "ac="}) {
        const qsizetype next = text.indexOf(QLatin1String(name));
        EXPECT_GT(next, at) << name << "\n" << text.toStdString();
        at = next;
    }

    // The till reads it and can change neither it nor its folder.
    const QString store = Store();
    const QString folder = Folder();
    EXPECT_TRUE(RunAs(till_->uid, till_->group, [&] {
        platform::Registry registry(store);
        QFile planted(folder + QStringLiteral("/planted"));
        return registry.OpenKeyReadOnly(kAccountKey) && registry.ReadString(QStringLiteral("am")) == QStringLiteral("M-1")
            && !registry.OpenKey(kAccountKey, false) && !planted.open(QIODevice::WriteOnly);
    }));

    // An update cut short by the limit leaves the store all old or all new.
    const QByteArray before = ReadBytes(Store());
    expectWholeOr(Write(AccountWriterInput(Values(QStringLiteral("M-limited"))), {}, {}, tinyFiles), before);
}

TEST_F(AccountWriterTest, UpdateKeepsTheTerminalKeyAndEveryOtherLineAndTakesTheStoreFromOthers)
{
    // A store an editor saved in code page 932 with line ends of CR LF.
    const QByteArray handWritten = platform::Text::ToCp932(QStringLiteral(
        "; 東京店のレジ\r\n[SOFTWARE\\MORVANE\\TAZUNA]\r\nINSTALLDIR=\"/srv/tax free\"\r\n\r\n"
        "[software\\morvane\\mv]\r\nAM=\"old\"\r\nag=\"KEEP-THIS-KEY\"\r\n; 以上\r\n[SOFTWARE\\MORVANE\\MVPOS]\r\nx=1\r\n"));
    const struct {
        const char* what;
        uid_t owner; // kTill: the till's account
        bool tillGroup;
        mode_t mode;
        gid_t expectedGroup; // kTill: the till's group
        mode_t expectedMode;
        uid_t requester = kTill;
    } cases[] = {
        {"readable by others", 0, true, 0644, kTill, 0640},
        {"writable by its group", 0, true, 0660, kTill, 0640},
        {"root's alone", 0, false, 0600, 0, 0600},
        {"handed to the till earlier", kTill, true, 0600, kTill, 0640},
        {"asked for by root", 0, true, 0640, kTill, 0640, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceStore(handWritten, c.owner == kTill ? till_->uid : c.owner,
            c.tillGroup ? till_->group : gid_t(0), c.mode);
        const WriterRun run = Write(AccountWriterInput(Values(QStringLiteral("M-東京"))), {},
            c.requester == kTill ? std::nullopt : std::optional(c.requester));
        ASSERT_EQ(run.status, 0) << run.errorLines.join(u'\n').toStdString();
        const struct stat st = StatOf(Store());
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, c.expectedGroup == kTill ? till_->group : c.expectedGroup);
        EXPECT_EQ(st.st_mode & 07777, c.expectedMode);

        const QString text = platform::Text::FromCp932(ReadBytes(Store()));
        EXPECT_TRUE(text.startsWith(QStringLiteral(
            "; 東京店のレジ\r\n[SOFTWARE\\MORVANE\\TAZUNA]\r\nINSTALLDIR=\"/srv/tax free\"\r\n\r\n"
            "[software\\morvane\\mv]\r\nAM=\"M-東京\"\r\nag=\"KEEP-THIS-KEY\"\r\nfa=\"fa-key\"\r\n")))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("ac=\"返品\"\r\n; 以上\r\n[SOFTWARE\\MORVANE\\MVPOS]\r\nx=1\r\n")))
            << text.toStdString();
        EXPECT_EQ(Stored("ap"), Values().ap);
    }
}

TEST_F(AccountWriterTest, EveryRefusalIsOneLineAndLeavesTheStoreAsItWas)
{
    const QByteArray good = AccountWriterInput(Values());
    const QByteArray store = "[SOFTWARE\\MORVANE\\MV]\nam=\"before\"\n";
    const QByteArray cp932Store = platform::Text::ToCp932(QStringLiteral("; 店\r\n[SOFTWARE\\MORVANE\\MV]\r\nam=\"前\"\r\n"));
    const QString victim = machine_.filePath(QStringLiteral("victim"));
    const QString elsewhere = machine_.filePath(QStringLiteral("elsewhere"));
    const auto withValue = [&](const char* name, const QString& value) {
        QByteArray input;
        for (const QByteArray& line : good.split('\n'))
            if (!line.isEmpty())
                input += (line.startsWith(QByteArray(name) + '=') ? QByteArray(name) + '=' + value.toUtf8() : line) + '\n';
        return input;
    };
    // nobody's primary group (nogroup) is shared with other accounts on
    // Debian; where it is not, that row has nothing to show.
    const passwd* nobody = ::getpwnam("nobody");
    const bool nobodyShares = nobody && !GroupIsOnlyFor(nobody->pw_gid, nobody->pw_uid, "nobody");

    const struct {
        const char* what;
        std::function<void()> arrange;
        QByteArray input;
        QStringList arguments;
        uid_t requester; // kTill: the till; uid_t(-1): no PKEXEC_UID
        QString says;
    } cases[] = {
        {"an argument", {}, good, {QStringLiteral("--store=/tmp/x")}, kTill, QStringLiteral("引数は受け付けません。")},
        {"input cut short", {}, good.left(good.lastIndexOf("ac=")), {}, kTill, QStringLiteral("入力が途中で終わっています。")},
        {"last line unfinished", {}, good.chopped(1), {}, kTill, QStringLiteral("入力が途中で終わっています。")},
        {"a line more", {}, good + "ag=MINE\n", {}, kTill, QStringLiteral("入力に余分な行があります。")},
        {"values out of order", {}, QByteArray(good).replace("fa=", "fx="), {}, kTill, QStringLiteral("「fa=」で始まっていません")},
        {"a tab in a value", {}, withValue("ap", QStringLiteral("pass\tword")), {}, kTill, QStringLiteral("「ap」の値に制御文字")},
        {"a line break's escape", {}, withValue("ac", QStringLiteral("x\u0085y")), {}, kTill, QStringLiteral("「ac」の値に制御文字")},
        {"not UTF-8", {}, QByteArray(good).replace("M-1", "M-\xff"), {}, kTill, QStringLiteral("「am」の値がUTF-8ではありません")},
        {"what a CP932 store cannot hold", [&] { PlaceStore(cp932Store); }, withValue("cs", QStringLiteral("€")), {}, kTill,
            QStringLiteral("「cs」に登録ファイル（CP932）に保存できない文字")},
        {"a look-alike in a CP932 store", [&] { PlaceStore(cp932Store); }, withValue("ap", QStringLiteral("〜")), {},
            kTill, QStringLiteral("「ap」に登録ファイル（CP932）に保存できない文字")},
        {"folder writable by its group", [&] { ::chmod(QFile::encodeName(Folder()).constData(), 0775); }, good, {}, kTill,
            QStringLiteral("他のユーザーも書き込めるため")},
        {"folder writable by anyone", [&] { ::chmod(QFile::encodeName(Folder()).constData(), 01777); }, good, {}, kTill,
            QStringLiteral("他のユーザーも書き込めるため")},
        {"folder the till's", [&] { ::chown(QFile::encodeName(Folder()).constData(), till_->uid, till_->group); }, good,
            {}, kTill, QStringLiteral("rootのものでないか")},
        {"folder a link", [&] {
             QDir(Folder()).removeRecursively();
             QDir().mkpath(elsewhere);
             QFile::link(elsewhere, Folder());
         },
            good, {}, kTill, QStringLiteral("はフォルダではありません")},
        {"a link at the store's path", [&] {
             WriteBytes(victim, "root's own\n");
             QFile::remove(Store());
             QFile::link(victim, Store());
         },
            good, {}, kTill, QStringLiteral("シンボリックリンクのため")},
        {"no requester", {}, good, {}, uid_t(-1), QStringLiteral("pkexecから起動してください")},
        {"a requester this machine does not know", {}, good, {}, uid_t(4000000), QStringLiteral("のアカウントが見つかりません")},
        {"a shared primary group", [&] { QFile::remove(Store()); }, good, {}, nobodyShares ? nobody->pw_uid : kTill,
            nobodyShares ? QStringLiteral("は他のアカウントも使っているため") : QString()},
    };
    for (const auto& c : cases) {
        if (c.says.isEmpty())
            continue;
        SCOPED_TRACE(c.what);
        QDir(elsewhere).removeRecursively();
        QFile::remove(Folder());
        QDir(Folder()).removeRecursively();
        PlaceStore(store);
        if (c.arrange)
            c.arrange();
        const QStringList before =
            QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QByteArray storeBefore = ReadBytes(Store());
        const struct stat statBefore = StatOf(Store());

        const WriterRun run = Write(c.input, c.arguments, c.requester == kTill ? std::nullopt : std::optional(c.requester));
        EXPECT_EQ(run.status, 1);
        ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join(u'\n').toStdString();
        EXPECT_TRUE(run.errorLines.first().contains(c.says)) << run.errorLines.first().toStdString();
        EXPECT_TRUE(run.errorLines.first().endsWith(QStringLiteral("決済設定は変更していません。")));

        EXPECT_EQ(ReadBytes(Store()), storeBefore);
        const struct stat statAfter = StatOf(Store());
        EXPECT_EQ(statAfter.st_ino, statBefore.st_ino);
        EXPECT_EQ(statAfter.st_mode, statBefore.st_mode);
        EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
        if (QFile::exists(victim)) {
            EXPECT_EQ(ReadBytes(victim), QByteArray("root's own\n"));
        }
        QFile::remove(victim);
    }
}

// What the writer loads: the C and C++ run-times, nothing of Qt, and nothing
// from a place the build chose.
QStringList DynamicSection(const QString& program)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), program});
    if (!readelf.waitForFinished(20000) || readelf.exitCode() != 0)
        return {QStringLiteral("<readelf failed>")};
    return QString::fromUtf8(readelf.readAllStandardOutput()).split(u'\n');
}

void ExpectNoQtAndNoRunPath(const QString& program)
{
    const QStringList dynamic = DynamicSection(program);
    ASSERT_TRUE(dynamic.filter(QStringLiteral("(NEEDED)")).size() > 0) << dynamic.join(u'\n').toStdString();
    EXPECT_TRUE(dynamic.filter(QStringLiteral("Qt"), Qt::CaseInsensitive).isEmpty()) << dynamic.join(u'\n').toStdString();
    EXPECT_TRUE(dynamic.filter(QRegularExpression(QStringLiteral("\\((RPATH|RUNPATH)\\)"))).isEmpty())
        << dynamic.join(u'\n').toStdString();
}

TEST(AccountWriterProgram, NeedsNoQtAndNoPlaceOfTheBuild)
{
    ExpectNoQtAndNoRunPath(QStringLiteral(ACCOUNT_WRITER));
}

TEST(AccountWriterProgram, InstallPutsWhatAShopRunsInPlaceAndThePolicyNamesTheWriter)
{
    QTemporaryDir scratch;
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), scratch.path());
    install.setProcessEnvironment(env);
    install.start(QStringLiteral(CMAKE_COMMAND_PATH), {QStringLiteral("--install"), QStringLiteral(TEST_BINARY_DIR)});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString installed = scratch.path();
    const QString programFolder = installed + QStringLiteral(TAZUNADECK_INSTALL_DIR);
    for (const char* name : {"Tazunadeck", "libVelumo.so"})
        EXPECT_TRUE(QFileInfo(programFolder + u'/' + QString::fromLatin1(name)).isFile()) << name;
    const QString writer = installed + QStringLiteral(TAZUNADECK_ACCOUNT_WRITER);
    ASSERT_TRUE(QFileInfo(writer).isExecutable());
    ExpectNoQtAndNoRunPath(writer);
    // The writer lies outside the program folder the till writes.
    EXPECT_FALSE(QStringLiteral(TAZUNADECK_ACCOUNT_WRITER).startsWith(QStringLiteral(TAZUNADECK_INSTALL_DIR "/")));

    const QString policy =
        QString::fromUtf8(ReadBytes(installed + QStringLiteral(POLKIT_ACTIONS_DIR "/jp.morvane.tazunadeck.policy")));
    EXPECT_TRUE(policy.contains(QStringLiteral("<annotate key=\"org.freedesktop.policykit.exec.path\">"
                                               TAZUNADECK_ACCOUNT_WRITER "</annotate>")))
        << policy.toStdString();
    EXPECT_FALSE(policy.contains(QStringLiteral("allow_gui")));
    EXPECT_FALSE(policy.contains(QStringLiteral(TAZUNADECK_INSTALL_DIR)));
}

} // namespace
