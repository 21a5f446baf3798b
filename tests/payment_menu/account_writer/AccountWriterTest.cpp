// The account store's writer as pkexec starts it: root, PKEXEC_UID naming the
// till's account, the values on standard input, and whatever umask, limits
// and signal settings the caller had. The build for tests takes the store
// from TAZUNADECK_TEST_STORE; everything else is the installed program's.
// What it writes is read back through the payment library's own reader.
#include "Unprivileged.h"

#include "settings/AccountValues.h"

#include "platform/Registry.h"
#include "platform/Text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString kAccountKey = QStringLiteral("SOFTWARE\\MORVANE\\MV");
// Stands for the till's account or group in the tables below.
constexpr unsigned kTill = unsigned(-2);
// A requester as pkexec names it (PKEXEC_UID): none at all, or the till's.
const std::optional<QString> kNoRequester = QString();
const std::optional<QString> kTillRequester = std::nullopt;
const QString kGuidPattern = QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");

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

// A plain file's bytes; nothing for anything else (opening a pipe would wait).
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return S_ISREG(StatOf(path).st_mode) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList EntriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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

    // The menu's input with one value changed.
    static QByteArray InputWith(const char* name, const QString& value)
    {
        QByteArray input;
        for (const QByteArray& line : AccountWriterInput(Values()).split('\n'))
            if (!line.isEmpty())
                input += (line.startsWith(QByteArray(name) + '=') ? QByteArray(name) + '=' + value.toUtf8() : line) + '\n';
        return input;
    }

    // Starts the writer as pkexec would for `requester` (PKEXEC_UID; the
    // till's when not given, none when empty); `inChild` runs in the child
    // before the writer starts; `extra` adds to its environment.
    WriterRun Write(const QByteArray& input, const QStringList& arguments = {},
        const std::optional<QString>& requester = kTillRequester, const std::function<void()>& inChild = {},
        const QProcessEnvironment& extra = {}) const
    {
        QProcessEnvironment env;
        env.insert(extra);
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("TAZUNADECK_TEST_STORE"), Store());
        if (!requester)
            env.insert(QStringLiteral("PKEXEC_UID"), QString::number(till_->uid));
        else if (!requester->isEmpty())
            env.insert(QStringLiteral("PKEXEC_UID"), *requester);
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

    // The system's group file with `member` added to the group `gid`, at
    // Groups(), for writers started with OverGroups().
    void ListInGroup(gid_t gid, const char* member) const
    {
        QByteArray copy;
        for (QByteArray line : ReadBytes(QStringLiteral("/etc/group")).split('\n')) {
            QList<QByteArray> fields = line.split(':');
            if (fields.size() == 4 && fields[2].toUInt() == gid)
                line += fields[3].isEmpty() ? QByteArray(member) : ',' + QByteArray(member);
            if (!line.isEmpty())
                copy += line + '\n';
        }
        WriteBytes(Groups(), copy);
    }
    QString Groups() const { return machine_.filePath(QStringLiteral("group")); }

    // Run in the writer's child: a mount namespace of the writer's own, with
    // Groups() over the system's group file.
    std::function<void()> OverGroups() const
    {
        return [groups = QFile::encodeName(Groups())] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(groups.constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
                ::_exit(3);
        };
    }
    // Root without the right to make a mount namespace has nothing to show
    // with OverGroups().
    static bool MountNamespaces()
    {
        return RunAs(0, 0, [] { return ::unshare(CLONE_NEWNS) == 0; });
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
    EXPECT_TRUE(QRegularExpression(kGuidPattern).match(Stored("ag")).hasMatch()) << Stored("ag").toStdString();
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
    // A store an editor saved in code page 932 with line ends of CR LF: some
    // values spelled otherwise than the writer spells them (a name in
    // capitals, no quotes, no closing quote, blanks, an escape it keeps as
    // written), and a comment holding "=".
    const QByteArray handWritten = platform::Text::ToCp932(QStringLiteral(
        "; 東京店のレジ\r\n[SOFTWARE\\MORVANE\\TAZUNA]\r\nINSTALLDIR=\"/srv/tax free\"\r\n\r\n"
        "[software\\morvane\\mv]\r\nAM=\"old\"\r\nag=\"KEEP-THIS-KEY\"\r\nfi=fi-shop\r\ncs=\"cs-secret\r\n"
        "ap = \"C:\\tazuna \\\"1\\\"\"\r\n; 以上=ここまで\r\n[SOFTWARE\\MORVANE\\MVPOS]\r\nx=1\r\n"));
    AccountValues values = Values(QStringLiteral("M-東京"));
    values.ap = QStringLiteral("C:\\tazuna \"1\"");
    // The values it holds already stay as they were written, byte for byte;
    // the others go in after the key's last value, ahead of the comment.
    const QString updated = QStringLiteral(
        "; 東京店のレジ\r\n[SOFTWARE\\MORVANE\\TAZUNA]\r\nINSTALLDIR=\"/srv/tax free\"\r\n\r\n"
        "[software\\morvane\\mv]\r\nAM=\"M-東京\"\r\nag=\"KEEP-THIS-KEY\"\r\nfi=fi-shop\r\ncs=\"cs-secret\r\n"
        "ap = \"C:\\tazuna \\\"1\\\"\"\r\nfa=\"fa-key\"\r\nca=\"ca-key\"\r\nac=\"返品\"\r\n; 以上=ここまで\r\n"
        "[SOFTWARE\\MORVANE\\MVPOS]\r\nx=1\r\n");

    // A group other than root's and the till's, which the till is a member
    // of in the writer's view of the group file (in a mount namespace of its
    // own): an installer's dedicated group.
    const group* staff = ::getgrnam("staff");
    const std::optional<gid_t> dedicated =
        staff && staff->gr_gid != 0 && staff->gr_gid != till_->group && MountNamespaces()
        ? std::optional<gid_t>(staff->gr_gid)
        : std::nullopt;
    if (dedicated)
        ListInGroup(*dedicated, till_->name.c_str());
    const struct {
        const char* what;
        uid_t owner; // kTill: the till's account
        gid_t group; // kTill: the till's group
        mode_t mode;
        gid_t expectedGroup; // kTill: the till's group
        std::optional<QString> requester = kTillRequester;
        std::function<void()> inChild = {};
    } cases[] = {
        {"readable by others", 0, kTill, 0644, kTill},
        {"writable by its group", 0, kTill, 0660, kTill},
        {"made by hand by an administrator", 0, 0, 0644, kTill},
        {"root's alone", 0, 0, 0600, kTill},
        {"handed to the till earlier", kTill, kTill, 0600, kTill},
        {"asked for by root", 0, kTill, 0600, kTill, QStringLiteral("0")},
        {"root's with a group the till is a member of", 0, dedicated.value_or(kTill), 0600, dedicated.value_or(kTill),
            kTillRequester, dedicated ? OverGroups() : std::function<void()>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const gid_t expectedGroup = c.expectedGroup == kTill ? till_->group : c.expectedGroup;
        PlaceStore(handWritten, c.owner == kTill ? till_->uid : c.owner, c.group == kTill ? till_->group : c.group,
            c.mode);
        const WriterRun run = Write(AccountWriterInput(values), {}, c.requester, c.inChild);
        ASSERT_EQ(run.status, 0) << run.errorLines.join(u'\n').toStdString();
        const struct stat st = StatOf(Store());
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, expectedGroup);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
        EXPECT_EQ(platform::Text::FromCp932(ReadBytes(Store())), updated);
        EXPECT_EQ(Stored("ap"), values.ap);
        EXPECT_EQ(Stored("cs"), values.cs);

        // The till reads it at its next payment.
        const QString store = Store();
        if (expectedGroup == till_->group) {
            EXPECT_TRUE(RunAs(till_->uid, till_->group, [&] {
                platform::Registry registry(store);
                return registry.OpenKeyReadOnly(kAccountKey) && registry.ReadString(QStringLiteral("am")) == values.am;
            }));
        }
    }
}

// Stores as the writer may find them, each updated and then read back through
// the payment library's own reader: what it reads is what was written, in
// the section it reads, with every other value as it read it before.
TEST_F(AccountWriterTest, StoresAsFoundAreReadByTheLibraryAsTheUpdateWroteThem)
{
    const QString guid = QStringLiteral("<a new terminal key>");
    const QString refused = QStringLiteral("「ap」に登録ファイル（CP932）に保存できない文字が含まれています。決済設定は変更していません。");
    // Values that begin with what a reader could take for a byte-order mark.
    AccountValues marked = Values(QStringLiteral("\uFFFEM-1"));
    marked.ap = QStringLiteral("\uFEFFpass");
    const struct {
        const char* what;
        QByteArray store;
        uid_t owner; // kTill: the till's account
        gid_t group; // kTill: the till's group
        mode_t mode;
        QByteArray input;
        QString says; // empty: written, root's with the till's group, 0640
        QList<QPair<const char*, QString>> reads;
    } cases[] = {
        {"handed to the till, an ideographic space before its section",
            QStringLiteral("\u3000[SOFTWARE\\MORVANE\\MV]\nam=\"till's\"\nap=\"till's\"\n"
                           "[SOFTWARE\\MORVANE\\MV]\nam=\"root's\"\nag=\"ROOTS-KEY\"\n").toUtf8(),
            kTill, kTill, 0600, AccountWriterInput(Values()), QString(),
            {{"am", QStringLiteral("M-1")}, {"ap", Values().ap}, {"ag", guid}}},
        {"handed to the till, its section named with a long s",
            QStringLiteral("[ſOFTWARE\\MORVANE\\MV]\nam=\"till's\"\nag=\"TILL-KEY\"\n"
                           "[SOFTWARE\\MORVANE\\MV]\nam=\"root's\"\n").toUtf8(),
            kTill, kTill, 0600, AccountWriterInput(Values()), QString(),
            {{"am", QStringLiteral("M-1")}, {"ag", QStringLiteral("TILL-KEY")}, {"cs", Values().cs}}},
        {"handed to the till, odd key lines",
            QStringLiteral("[SOFTWARE\\MORVANE\\MV]\n\u3000ap\u3000= \"till's\"\ncſ=\"till's\"\nAM\u00A0=\"till's\"\n"
                           "ag=\"K\"\n").toUtf8(),
            kTill, kTill, 0600, AccountWriterInput(Values()), QString(),
            {{"am", QStringLiteral("M-1")}, {"ap", Values().ap}, {"cs", Values().cs}, {"ag", QStringLiteral("K")}}},
        {"a terminal key holding escaped line breaks",
            "[SOFTWARE\\MORVANE\\MV]\nam=\"old\"\nag=\"K1\\n[SOFTWARE\\\\MORVANE\\\\MV]\\nam=\\\"x\\\"\"\n", 0, kTill,
            0640, AccountWriterInput(Values()), QString(),
            {{"am", QStringLiteral("M-1")}, {"ag", QStringLiteral("K1\n[SOFTWARE\\MORVANE\\MV]\nam=\"x\"")},
                {"ap", Values().ap}}},
        {"code page 932 that the new password would make valid UTF-8",
            platform::Text::ToCp932(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\r\nam=\"M-0\"\r\nap=\"東\"\r\n")), 0, kTill,
            0640, InputWith("ap", QStringLiteral("ﾃｱ")), refused,
            {{"am", QStringLiteral("M-0")}, {"ap", QStringLiteral("東")}}},
        {"code page 932 that another line keeps so",
            platform::Text::ToCp932(QStringLiteral("; 東京店\r\n[SOFTWARE\\MORVANE\\MV]\r\nap=\"東\"\r\n")), 0, kTill, 0640,
            InputWith("ap", QStringLiteral("ﾃｱ")), QString(),
            {{"am", QStringLiteral("M-1")}, {"ap", QStringLiteral("ﾃｱ")}}},
        {"another account's", "[SOFTWARE\\MORVANE\\MV]\nam=\"old\"\nag=\"K\"\n", 65534, 65534, 0644,
            AccountWriterInput(Values()), QString(), {{"am", QStringLiteral("M-1")}, {"ag", QStringLiteral("K")}}},
        {"a terminal key that is one U+FEFF, values that begin with U+FFFE or U+FEFF",
            QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nam=\"old\"\nag=\"\uFEFF\"\n").toUtf8(), 0, kTill, 0640,
            AccountWriterInput(marked), QString(),
            {{"am", marked.am}, {"ap", marked.ap}, {"ag", QStringLiteral("\uFEFF")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceStore(c.store, c.owner == kTill ? till_->uid : c.owner, c.group == kTill ? till_->group : c.group, c.mode);
        const struct stat before = StatOf(Store());
        const WriterRun run = Write(c.input);
        const struct stat after = StatOf(Store());
        if (c.says.isEmpty()) {
            ASSERT_EQ(run.status, 0) << run.errorLines.join(u'\n').toStdString();
            EXPECT_EQ(after.st_uid, 0u);
            EXPECT_EQ(after.st_gid, till_->group);
            EXPECT_EQ(after.st_mode & 07777, mode_t(0640));
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.errorLines, QStringList{c.says});
            EXPECT_EQ(ReadBytes(Store()), c.store);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        for (const auto& [name, value] : c.reads) {
            if (value == guid) {
                EXPECT_TRUE(QRegularExpression(kGuidPattern).match(Stored(name)).hasMatch()) << name;
            } else {
                EXPECT_EQ(Stored(name), value) << name;
            }
        }
        EXPECT_EQ(EntriesOf(Folder()), QStringList{QStringLiteral("registry.ini")});
    }
}

TEST_F(AccountWriterTest, EveryRefusalIsOneLineAndLeavesTheStoreAsItWas)
{
    const QByteArray good = AccountWriterInput(Values());
    const QByteArray store = "[SOFTWARE\\MORVANE\\MV]\nam=\"before\"\n";
    const QByteArray cp932Store = platform::Text::ToCp932(QStringLiteral("; 店\r\n[SOFTWARE\\MORVANE\\MV]\r\nam=\"前\"\r\n"));
    const QString victim = machine_.filePath(QStringLiteral("victim"));
    const QString elsewhere = machine_.filePath(QStringLiteral("elsewhere"));
    // nobody's primary group (nogroup) is shared with other accounts on
    // Debian; where it is not, that row has nothing to show.
    const passwd* nobody = ::getpwnam("nobody");
    const bool nobodyShares = nobody && !GroupIsOnlyFor(nobody->pw_gid, nobody->pw_uid, "nobody");
    // The till's group listing another account as a member: played in a
    // mount namespace of the writer's own, over a copy of the group file.
    const auto withMember = [&] {
        ListInGroup(till_->group, "nobody");
        QFile::remove(Store());
    };
    const bool namespaces = MountNamespaces();
    const auto atStorePath = [&](const std::function<void(const QByteArray&)>& make) {
        return [&, make] {
            QFile::remove(Store());
            make(QFile::encodeName(Store()));
        };
    };

    const struct {
        const char* what;
        std::function<void()> arrange;
        QByteArray input;
        QStringList arguments;
        std::optional<QString> requester;
        QString says; // empty: nothing to show here
        std::function<void()> inChild = {};
    } cases[] = {
        {"an argument", {}, good, {QStringLiteral("--store=/tmp/x")}, kTillRequester,
            QStringLiteral("引数は受け付けません。")},
        {"input cut short", {}, good.left(good.lastIndexOf("ac=")), {}, kTillRequester,
            QStringLiteral("入力が途中で終わっています。")},
        {"last line unfinished", {}, good.chopped(1), {}, kTillRequester, QStringLiteral("入力が途中で終わっています。")},
        {"a line more", {}, good + "ag=MINE\n", {}, kTillRequester, QStringLiteral("入力に余分な行があります。")},
        {"values out of order", {}, QByteArray(good).replace("fa=", "fx="), {}, kTillRequester,
            QStringLiteral("「fa=」で始まっていません")},
        {"a tab in a value", {}, InputWith("ap", QStringLiteral("pass\tword")), {}, kTillRequester,
            QStringLiteral("「ap」の値に制御文字")},
        {"a line break's escape", {}, InputWith("ac", QStringLiteral("x\u0085y")), {}, kTillRequester,
            QStringLiteral("「ac」の値に制御文字")},
        {"not UTF-8", {}, QByteArray(good).replace("M-1", "M-\xff"), {}, kTillRequester,
            QStringLiteral("「am」の値がUTF-8ではありません")},
        {"what a CP932 store cannot hold", [&] { PlaceStore(cp932Store); }, InputWith("cs", QStringLiteral("€")), {},
            kTillRequester, QStringLiteral("「cs」に登録ファイル（CP932）に保存できない文字")},
        {"a look-alike in a CP932 store", [&] { PlaceStore(cp932Store); }, InputWith("ap", QStringLiteral("〜")), {},
            kTillRequester, QStringLiteral("「ap」に登録ファイル（CP932）に保存できない文字")},
        // 82 22 is neither UTF-8 nor code page 932: a reader would take it
        // for U+FFFD, which the writer would then write back.
        {"a store whose bytes no encoding reads", [&] { PlaceStore("[SOFTWARE\\MORVANE\\MV]\r\nam=\"\x82\"\r\n"); },
            good, {}, kTillRequester, QStringLiteral("registry.ini の文字を読み取れません。")},
        {"a terminal key of another type, named in capitals",
            [&] { PlaceStore("[SOFTWARE\\MORVANE\\MV]\nag=HEX:00\n"); }, good, {}, kTillRequester,
            QStringLiteral("登録ファイルの「ag」が文字列ではありません。")},
        {"folder writable by its group", [&] { ::chmod(QFile::encodeName(Folder()).constData(), 0775); }, good, {},
            kTillRequester, QStringLiteral("他のユーザーも書き込めるため")},
        {"folder writable by anyone", [&] { ::chmod(QFile::encodeName(Folder()).constData(), 01777); }, good, {},
            kTillRequester, QStringLiteral("他のユーザーも書き込めるため")},
        {"folder the till's", [&] { ::chown(QFile::encodeName(Folder()).constData(), till_->uid, till_->group); }, good,
            {}, kTillRequester, QStringLiteral("rootのものでないか")},
        {"folder a link", [&] {
             QDir(Folder()).removeRecursively();
             QDir().mkpath(elsewhere);
             QFile::link(elsewhere, Folder());
         },
            good, {}, kTillRequester, QStringLiteral("はフォルダではありません")},
        {"a link at the store's path", [&] {
             WriteBytes(victim, "root's own\n");
             QFile::remove(Store());
             QFile::link(victim, Store());
         },
            good, {}, kTillRequester, QStringLiteral("シンボリックリンクのため")},
        {"no requester", {}, good, {}, kNoRequester, QStringLiteral("pkexecから起動してください")},
        {"a requester this machine does not know", {}, good, {}, QStringLiteral("4000000"),
            QStringLiteral("のアカウントが見つかりません")},
        {"a requester beyond 32 bits (0 in 32)", {}, good, {}, QStringLiteral("4294967296"),
            QStringLiteral("ユーザー番号4294967296のアカウントが見つかりません")},
        {"a shared primary group", [&] { QFile::remove(Store()); }, good, {},
            nobodyShares ? std::optional(QString::number(nobody->pw_uid)) : kTillRequester,
            nobodyShares ? QStringLiteral("は他のアカウントも使っているため") : QString()},
        {"a primary group listing another account", withMember, good, {}, kTillRequester,
            namespaces ? QStringLiteral("は他のアカウントも使っているため") : QString(), OverGroups()},
        {"a pipe at the store's path", atStorePath([](const QByteArray& path) { ::mkfifo(path.constData(), 0600); }),
            good, {}, kTillRequester, QStringLiteral("は登録ファイルとして読み込めません")},
        {"a device at the store's path",
            atStorePath([](const QByteArray& path) { ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)); }), good,
            {}, kTillRequester, QStringLiteral("は登録ファイルとして読み込めません")},
        {"a folder at the store's path", atStorePath([](const QByteArray& path) { ::mkdir(path.constData(), 0700); }),
            good, {}, kTillRequester, QStringLiteral("は登録ファイルとして読み込めません")},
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
        const QStringList before = EntriesOf(Folder());
        const QByteArray storeBefore = ReadBytes(Store());
        const struct stat statBefore = StatOf(Store());

        const WriterRun run = Write(c.input, c.arguments, c.requester, c.inChild);
        EXPECT_EQ(run.status, 1);
        ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join(u'\n').toStdString();
        EXPECT_TRUE(run.errorLines.first().contains(c.says)) << run.errorLines.first().toStdString();
        EXPECT_TRUE(run.errorLines.first().endsWith(QStringLiteral("決済設定は変更していません。")));

        EXPECT_EQ(ReadBytes(Store()), storeBefore);
        const struct stat statAfter = StatOf(Store());
        EXPECT_EQ(statAfter.st_ino, statBefore.st_ino);
        EXPECT_EQ(statAfter.st_mode, statBefore.st_mode);
        EXPECT_EQ(EntriesOf(Folder()), before);
        if (QFile::exists(victim)) {
            EXPECT_EQ(ReadBytes(victim), QByteArray("root's own\n"));
        }
        QFile::remove(victim);
    }
}

// The writer's file calls seen by a library preloaded into it, which can also
// kill it at one of them (a crash or a power cut at that point): the new
// store is on disk before it takes the old one's place, and no file with the
// new values stays beside the store.
TEST_F(AccountWriterTest, NewStoreIsSyncedBeforeItsRenameAndAKilledWriterLeavesNoValuesBehind)
{
    const QByteArray old = "[SOFTWARE\\MORVANE\\MV]\nam=\"old\"\n";
    const QString calls = machine_.filePath(QStringLiteral("calls"));
    const auto probed = [&](const QString& killAt) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FILE_CALL_PROBE));
        env.insert(QStringLiteral("FILE_CALL_PROBE_LOG"), calls);
        env.insert(QStringLiteral("FILE_CALL_PROBE_KILL_AT"), killAt);
        // A program built with AddressSanitizer wants its run-time first.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
        return env;
    };
    const QString values = QStringLiteral("M-new");

    // Undisturbed: the file that becomes the store was synced before its
    // rename.
    PlaceStore(old);
    ASSERT_EQ(Write(AccountWriterInput(Values(values)), {}, kTillRequester, {}, probed(QString())).status, 0);
    const QString inode = QString::number(StatOf(Store()).st_ino);
    const QStringList seen = QString::fromUtf8(ReadBytes(calls)).split(u'\n', Qt::SkipEmptyParts);
    const qsizetype synced = seen.indexOf(QStringLiteral("sync ") + inode);
    const qsizetype renamed = seen.indexOf(QStringLiteral("rename ") + inode);
    EXPECT_GE(synced, 0) << seen.join(u'\n').toStdString();
    EXPECT_GT(renamed, synced) << seen.join(u'\n').toStdString();

    // Where the file system has no files without a name, the writer's
    // fallback names its file from the start: then that, too, stays until
    // the next run.
    const int unnamed = ::open(QFile::encodeName(Folder()).constData(), O_TMPFILE | O_WRONLY, 0600);
    const bool namelessFiles = unnamed >= 0;
    if (namelessFiles)
        ::close(unnamed);
    const struct {
        const char* what;
        QString killAt;
        bool leftOver; // a file of the killed writer's stays until the next run
    } cases[] = {
        {"killed with its new store written and synced, still without a name", QStringLiteral("sync"),
         !namelessFiles},
        {"killed in the instant its new store has a name beside the store", QStringLiteral("rename"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceStore(old);
        EXPECT_EQ(Write(AccountWriterInput(Values(values)), {}, kTillRequester, {}, probed(c.killAt)).status, -1);
        EXPECT_EQ(ReadBytes(Store()), old);
        QStringList entries = EntriesOf(Folder());
        entries.removeOne(QStringLiteral("registry.ini"));
        ASSERT_EQ(entries.size(), c.leftOver ? 1 : 0) << entries.join(u' ').toStdString();
        if (c.leftOver) {
            EXPECT_TRUE(entries.first().startsWith(QStringLiteral(".registry.ini.tmp")));
            EXPECT_TRUE(ReadBytes(Folder() + u'/' + entries.first()).contains(values.toUtf8()));
        }
        // The next run removes what the killed one left.
        ASSERT_EQ(Write(AccountWriterInput(Values())).status, 0);
        EXPECT_EQ(EntriesOf(Folder()), QStringList{QStringLiteral("registry.ini")});
        EXPECT_EQ(Stored("am"), QStringLiteral("M-1"));
    }

    // A file named so that root does not own is none of the writer's: it
    // stays.
    const QString others = Folder() + QStringLiteral("/.registry.ini.tmp1-00000000");
    WriteBytes(others, "another account's\n");
    ASSERT_EQ(::chown(QFile::encodeName(others).constData(), till_->uid, till_->group), 0);
    ASSERT_EQ(Write(AccountWriterInput(Values())).status, 0);
    EXPECT_EQ(ReadBytes(others), QByteArray("another account's\n"));
}

// Root in a container may lack the right to name a file by its descriptor
// alone: the writer then names its new store through /proc/self/fd. Where
// that fails too (no /proc), nothing is written and no file stays behind.
TEST_F(AccountWriterTest, NewStoreIsNamedThroughProcWhereRootMayNotNameItByItsDescriptor)
{
    const QByteArray old = "[SOFTWARE\\MORVANE\\MV]\nam=\"old\"\n";
    PlaceStore(old);
    const int unnamed = ::open(QFile::encodeName(Folder()).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed < 0)
        GTEST_SKIP() << "this file system makes no file without a name: the writer names its file from the start";
    ::close(unnamed);
    const QString calls = machine_.filePath(QStringLiteral("calls"));
    const struct {
        const char* what;
        const char* unlinkable;
        QStringList links; // the ways tried, in order
        bool written;
    } cases[] = {
        {"naming by descriptor refused", "descriptor", {"link-descriptor", "link-proc"}, true},
        {"no /proc either", "all", {"link-descriptor", "link-proc"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceStore(old);
        QFile::remove(calls);
        QProcessEnvironment env;
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FILE_CALL_PROBE));
        env.insert(QStringLiteral("FILE_CALL_PROBE_LOG"), calls);
        env.insert(QStringLiteral("FILE_CALL_PROBE_UNLINKABLE"), QString::fromLatin1(c.unlinkable));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
        const WriterRun run = Write(AccountWriterInput(Values()), {}, kTillRequester, {}, env);

        QStringList links;
        for (const QString& line : QString::fromUtf8(ReadBytes(calls)).split(u'\n', Qt::SkipEmptyParts))
            if (line.startsWith(QStringLiteral("link-")))
                links.append(line.section(u' ', 0, 0));
        EXPECT_EQ(links, c.links);
        if (c.written) {
            ASSERT_EQ(run.status, 0) << run.errorLines.join(u'\n').toStdString();
            EXPECT_EQ(Stored("am"), QStringLiteral("M-1"));
        } else {
            EXPECT_EQ(run.status, 1);
            ASSERT_EQ(run.errorLines.size(), 1);
            EXPECT_TRUE(run.errorLines.first().contains(QStringLiteral("に書き込めませんでした")))
                << run.errorLines.first().toStdString();
            EXPECT_EQ(ReadBytes(Store()), old);
        }
        EXPECT_EQ(EntriesOf(Folder()), QStringList{QStringLiteral("registry.ini")});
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

struct CommandRun {
    int status = -1;
    QString output; // standard output and error
};

// Runs cmake as a shop's installer would, with `umask` and DESTDIR;
// `inChild` runs in the child before cmake starts.
CommandRun Cmake(const QStringList& arguments, const QString& destdir = {}, mode_t umask = 022,
    const std::function<void()>& inChild = {})
{
    QProcess cmake;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DESTDIR"));
    if (!destdir.isEmpty())
        env.insert(QStringLiteral("DESTDIR"), destdir);
    cmake.setProcessEnvironment(env);
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.setChildProcessModifier([umask, inChild] {
        ::umask(umask);
        if (inChild)
            inChild();
    });
    cmake.start(QStringLiteral(CMAKE_COMMAND_PATH), arguments);
    if (!cmake.waitForFinished(120000))
        return {};
    return {cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1,
        QString::fromUtf8(cmake.readAll())};
}

// Whether a program's bytes hold `text`, as 8-bit text or as the UTF-16 of
// a QStringLiteral.
bool Holds(const QByteArray& program, const QString& text)
{
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return program.contains(text.toUtf8()) || program.contains(utf16);
}

TEST(AccountWriterProgram, InstallPutsWhatAShopRunsInPlaceWithFixedModesWhateverTheUmask)
{
    QTemporaryDir scratch;
    QString installed, programFolder, writer, policy;
    // None (nothing may come out writable by others) and 077 (nothing may
    // come out beyond the till's reach).
    for (const mode_t umask : {mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::showbase << std::oct << umask);
        installed = scratch.filePath(QString::number(umask, 8));
        ASSERT_TRUE(QDir().mkpath(installed));
        programFolder = installed + QStringLiteral(TAZUNADECK_INSTALL_DIR);
        writer = installed + QStringLiteral(TAZUNADECK_ACCOUNT_WRITER);
        policy = installed + QStringLiteral(POLKIT_ACTIONS_DIR "/jp.morvane.tazunadeck.policy");
        const CommandRun install =
            Cmake({QStringLiteral("--install"), QStringLiteral(TEST_BINARY_DIR)}, installed, umask);
        ASSERT_EQ(install.status, 0) << install.output.toStdString();

        const struct {
            QString path;
            mode_t mode;
        } files[] = {
            {programFolder + QStringLiteral("/Tazunadeck"), 0755},
            {programFolder + QStringLiteral("/libVelumo.so"), 0644},
            {writer, 0755},
            {policy, 0644},
        };
        for (const auto& file : files) {
            EXPECT_TRUE(S_ISREG(StatOf(file.path).st_mode)) << file.path.toStdString();
            EXPECT_EQ(StatOf(file.path).st_mode & 07777, file.mode) << file.path.toStdString();
        }
        QDirIterator folders(installed, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (folders.hasNext()) {
            const QString folder = folders.next();
            EXPECT_EQ(StatOf(folder).st_mode & 07777, mode_t(0755)) << folder.toStdString();
        }
    }
    ExpectNoQtAndNoRunPath(writer);
    // The writer lies outside the program folder the till writes.
    EXPECT_FALSE(QStringLiteral(TAZUNADECK_ACCOUNT_WRITER).startsWith(QStringLiteral(TAZUNADECK_INSTALL_DIR "/")));

    // The policy names the writer alone, for the active local session only.
    const QString rules = QString::fromUtf8(ReadBytes(policy));
    for (const char* rule : {"<allow_any>no</allow_any>", "<allow_inactive>no</allow_inactive>",
             "<allow_active>auth_admin</allow_active>",
             "<annotate key=\"org.freedesktop.policykit.exec.path\">" TAZUNADECK_ACCOUNT_WRITER "</annotate>"})
        EXPECT_TRUE(rules.contains(QString::fromUtf8(rule))) << rule << "\n" << rules.toStdString();
    EXPECT_FALSE(rules.contains(QStringLiteral("allow_gui")));
    EXPECT_FALSE(rules.contains(QStringLiteral(TAZUNADECK_INSTALL_DIR)));

    // The installed menu, from this build with its tests, knows no stand-in:
    // it starts pkexec by its fixed path. Nor does the installed writer take
    // the tests' store.
    const QByteArray menu = ReadBytes(programFolder + QStringLiteral("/Tazunadeck"));
    for (const char* variable : {"TAZUNADECK_PKEXEC", "TAZUNADECK_POLKIT_ACTIONS", "TAZUNADECK_ACCOUNT_WRITER"})
        EXPECT_FALSE(Holds(menu, QString::fromLatin1(variable))) << variable;
    EXPECT_TRUE(Holds(menu, QStringLiteral("/usr/bin/pkexec")));
    EXPECT_FALSE(Holds(ReadBytes(writer), QStringLiteral("TAZUNADECK_TEST_STORE")));
}

// Whether a child of this process may have a mount namespace of its own.
bool CanMakeMountNamespace()
{
    return RunAs(::geteuid(), ::getegid(), [] { return ::unshare(CLONE_NEWNS) == 0; });
}

// For a child running a check that walks from the root folder: in a mount
// namespace of its own, the highest folder above `paths.front()` that is not
// root's alone (such as /tmp) is covered by an empty one that is, with each
// of `paths` below it bound back at its own place. The check then meets only
// the folders a case arranged. The child ends before cmake starts when any
// step fails, so that nothing of it reaches the machine's own mounts.
std::function<void()> RootAloneAbove(const QStringList& paths)
{
    QString cover;
    for (QString above = QFileInfo(paths.front()).path(); above != QStringLiteral("/");
         above = QFileInfo(above).path()) {
        const struct stat st = StatOf(above);
        if (st.st_uid != 0 || (st.st_mode & 022) != 0)
            cover = above;
    }
    if (cover.isEmpty())
        return {};
    std::vector<QByteArray> bound;
    std::vector<QByteArray> folders; // to make below the cover, parents first
    for (const QString& path : paths) {
        if (!path.startsWith(cover + u'/'))
            continue;
        bound.push_back(QFile::encodeName(path));
        QStringList made;
        for (QString folder = path; folder != cover; folder = QFileInfo(folder).path())
            made.prepend(folder);
        for (const QString& folder : made)
            folders.push_back(QFile::encodeName(folder));
    }
    return [cover = QFile::encodeName(cover), bound, folders] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(125);
        // Held in the new namespace (a bind from another one is refused)
        // before the cover hides them; no allocation after the fork.
        int held[4];
        if (bound.size() > std::size(held))
            ::_exit(125);
        for (std::size_t i = 0; i < bound.size(); ++i)
            if ((held[i] = ::open(bound[i].constData(), O_PATH | O_DIRECTORY)) < 0)
                ::_exit(125);
        if (::mount("tmpfs", cover.constData(), "tmpfs", 0, "mode=0755") != 0)
            ::_exit(125);
        for (const QByteArray& folder : folders)
            if (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST)
                ::_exit(125);
        for (std::size_t i = 0; i < bound.size(); ++i) {
            char source[32] = "/proc/self/fd/";
            std::to_chars(source + 14, source + sizeof source - 1, held[i]);
            if (::mount(source, bound[i].constData(), nullptr, MS_BIND, nullptr) != 0)
                ::_exit(125);
        }
    };
}

TEST(AccountWriterProgram, InstallFailsNamingTheFolderOthersCouldChangeOnTheWayToTheWriter)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give folders to other accounts";
    const std::optional<TillAccount> till = FindTillAccount();
    if (!till)
        GTEST_SKIP() << "no account of this machine has a primary group of its own to play the till's";
    const QString writer = QStringLiteral(TAZUNADECK_ACCOUNT_WRITER);
    const QString writerFolder = QFileInfo(writer).path();
    const QString top = QStringLiteral("/") + writer.section(u'/', 1, 1);
    const auto tills = [&](const QString& path) {
        ::chown(QFile::encodeName(path).constData(), till->uid, till->group);
    };
    const auto mode = [](const QString& path, mode_t bits) { ::chmod(QFile::encodeName(path).constData(), bits); };

    // Staged under DESTDIR, a folder made before the install keeps its owner
    // and mode.
    const QString notRootAlone = QStringLiteral(" is not the installing account's");
    const QString outOfReach = QStringLiteral(" is out of the till's reach");
    const struct {
        const char* what;
        QString folder; // as installed
        std::function<void(const QString&)> arrange;
        QString refusal; // follows the folder's name
    } staged[] = {
        {"the writer's folder writable by others", writerFolder, [&](const QString& path) { mode(path, 01777); },
            notRootAlone},
        {"a folder above writable by its group", QFileInfo(writerFolder).path(),
            [&](const QString& path) { mode(path, 0775); }, notRootAlone},
        {"the top folder the till's", top, tills, notRootAlone},
        {"the program folder closed to the till", QStringLiteral(TAZUNADECK_INSTALL_DIR),
            [&](const QString& path) { mode(path, 0700); }, outOfReach},
    };
    for (const auto& c : staged) {
        SCOPED_TRACE(c.what);
        QTemporaryDir scratch;
        const QString folder = scratch.path() + c.folder;
        ASSERT_TRUE(QDir().mkpath(folder));
        c.arrange(folder);
        const CommandRun install =
            Cmake({QStringLiteral("--install"), QStringLiteral(TEST_BINARY_DIR)}, scratch.path());
        EXPECT_NE(install.status, 0);
        EXPECT_TRUE(install.output.simplified().contains(folder + c.refusal)) << install.output.toStdString();
    }

    // Installed for real (no DESTDIR), the check walks every folder that
    // resolving the writer's path passes through, up from the root folder.
    if (!CanMakeMountNamespace())
        GTEST_SKIP() << "no mount namespace of its own for a check that must not meet /tmp on its way";
    QTemporaryDir scratch;
    const QString base = scratch.path();
    for (const char* folder : {"/plain/tills", "/deep/tills/inner", "/hop", "/semi;colon", "/program/libexec"})
        ASSERT_TRUE(QDir().mkpath(base + QString::fromLatin1(folder)));
    for (const char* file : {"/usr-like/writer", "/plain/tills/writer", "/deep/tills/inner/writer", "/semi;colon/writer",
             "/program/libexec/writer"}) {
        QDir().mkpath(QFileInfo(base + QString::fromLatin1(file)).path());
        WriteBytes(base + QString::fromLatin1(file), "#!/bin/sh\n");
    }
    for (const char* folder : {"/plain/tills", "/deep/tills", "/hop", "/semi;colon"})
        tills(base + QString::fromLatin1(folder));
    for (const auto& [link, target] : {std::pair{"/link", "/deep/tills/inner"}, {"/chain", "/hop/l"},
             {"/hop/l", "/usr-like"}, {"/to-program", "/program/libexec"}})
        ASSERT_TRUE(QFile::link(base + QString::fromLatin1(target), base + QString::fromLatin1(link)));
    const struct {
        const char* what;
        QString writer;
        QString programFolder; // empty: not compared
        QString refusal; // empty: the check passes
    } real[] = {
        {"root's alone up to the root folder", QStringLiteral("/usr/bin/env"), base + QStringLiteral("/program"),
            QString()},
        {"a folder of the till's", base + QStringLiteral("/plain/tills/writer"), QString(),
            base + QStringLiteral("/plain/tills is not root's")},
        {"a link leading into a folder of the till's", base + QStringLiteral("/link/writer"), QString(),
            base + QStringLiteral("/deep/tills is not root's")},
        {"a chain of two links, the folder holding the second the till's", base + QStringLiteral("/chain/writer"),
            QString(), base + QStringLiteral("/hop is not root's")},
        {"a folder of the till's whose name holds a semicolon", base + QStringLiteral("/semi;colon/writer"), QString(),
            base + QStringLiteral("/semi;colon is not root's")},
        {"the writer's folder leading into the program folder", base + QStringLiteral("/to-program/writer"),
            base + QStringLiteral("/program"),
            QStringLiteral("leads to %1/program/libexec, inside the program folder %1/program").arg(base)},
    };
    for (const auto& c : real) {
        SCOPED_TRACE(c.what);
        QStringList arguments{QStringLiteral("-DTAZUNADECK_ACCOUNT_WRITER=") + c.writer};
        if (!c.programFolder.isEmpty())
            arguments << QStringLiteral("-DTAZUNADECK_PROGRAM_FOLDER=") + c.programFolder;
        const CommandRun check = Cmake(arguments + QStringList{QStringLiteral("-P"),
            QStringLiteral(TEST_SOURCE_DIR "/payment_menu/packaging/CheckWriterFolders.cmake")}, {}, 022,
            RootAloneAbove({base, QStringLiteral(TEST_SOURCE_DIR)}));
        EXPECT_EQ(check.status == 0, c.refusal.isEmpty()) << check.output.toStdString();
        EXPECT_TRUE(check.output.simplified().contains(c.refusal)) << check.output.toStdString();
    }
}

TEST(AccountWriterProgram, ConfigureRefusesTheWritersFolderInsideTheProgramFolder)
{
    QTemporaryDir scratch;
    const QString programFolder = scratch.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(programFolder));
    ASSERT_TRUE(QFile::link(programFolder, scratch.filePath(QStringLiteral("program-link"))));
    const struct {
        const char* what;
        QStringList arguments;
    } cases[] = {
        {"the program folder as the prefix", {QStringLiteral("-DCMAKE_INSTALL_PREFIX=" TAZUNADECK_INSTALL_DIR)}},
        {"the writer's folder inside it",
            {QStringLiteral("-DTAZUNADECK_ACCOUNT_WRITER_DIR=" TAZUNADECK_INSTALL_DIR "/../tazuna/helpers")}},
        {"the program folder above the writer's", {QStringLiteral("-DTAZUNADECK_INSTALL_DIR=/usr")}},
        {"the writer's folder inside it through a link",
            {QStringLiteral("-DTAZUNADECK_INSTALL_DIR=") + programFolder,
                QStringLiteral("-DTAZUNADECK_ACCOUNT_WRITER_DIR=") + scratch.filePath(QStringLiteral("program-link/libexec"))}},
        // Relative, it lies below the prefix (where the install would put
        // it), not below the folder cmake runs in.
        {"a relative writer's folder", {QStringLiteral("-DCMAKE_INSTALL_PREFIX=" TAZUNADECK_INSTALL_DIR "/.."),
            QStringLiteral("-DTAZUNADECK_ACCOUNT_WRITER_DIR=tazuna/helpers")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tree;
        const CommandRun configure = Cmake(QStringList{QStringLiteral("-S"), QStringLiteral(TEST_SOURCE_DIR),
                                               QStringLiteral("-B"), tree.path(), QStringLiteral("-G"),
                                               QStringLiteral("Ninja")}
            + c.arguments);
        EXPECT_NE(configure.status, 0);
        EXPECT_TRUE(configure.output.simplified().contains(QStringLiteral("lies inside TAZUNADECK_INSTALL_DIR")))
            << configure.output.toStdString();
    }
}

} // namespace
