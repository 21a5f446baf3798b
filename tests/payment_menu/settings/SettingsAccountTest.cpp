// The account panel and the start-up tab: the registry store's account
// values (written by the menu itself, or by the account store's writer
// through pkexec), Coinvane.ini and the autostart entries.
#include "SettingsFixture.h"
#include "StandInPkexec.h"
#include "Unprivileged.h"

#include "settings/CoinvaneIni.h"
#include "settings/SalesInstallDir.h"

#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <functional>
#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds helpers for the account store: its text read and written whole, one value read through
// platform::Registry, pressing the update button and a file's permission bits.
class SettingsAccountTest : public SettingsFixture {
protected:
    // Returns an empty string when the store cannot be opened, for example before the first update
    // has made it.
    QString StoreText() const
    {
        QFile f(StorePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Truncates the file, so the new text replaces the whole store. A failed ASSERT ends only this
    // helper, and the calling test goes on.
    void WriteStore(const QString& text) const
    {
        QFile f(StorePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Gives "<no key>" when the account key is absent, so a missing key is not mistaken for an
    // empty or missing value.
    QString StoredValue(const char* name) const
    {
        platform::Registry registry(StorePath());
        return registry.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\MORVANE\\MV"))
            ? registry.ReadString(QString::fromLatin1(name))
            : QStringLiteral("<no key>");
    }

    // Shows the account tab first, because the update button Button6 is on it.
    void Update()
    {
        ShowTab(2);
        Click(Settings(), "Button6");
    }

    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    // If stat fails, the zeroed struct gives 0.
    static mode_t ModeOf(const QString& path)
    {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }
};

// The processes in the tree below `top` (itself included): their program
// and effective user.
struct ProcessInfo {
    // Effective user id from the second number of the Uid line in /proc/<pid>/status.
    pid_t pid = 0;
    // Target of /proc/<pid>/exe. It is empty when the process has gone or cannot be read.
    QString program;
    uid_t euid = 0;
};

// The first pass maps each numeric /proc entry to its parent from its stat file. The second pass
// climbs each process's parents until it reaches top, pid 1 or an unknown parent (0), and keeps
// the process only if the climb stopped at top.
QList<ProcessInfo> ProcessesBelow(pid_t top)
{
    QMap<pid_t, pid_t> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        // Non-numeric entries such as "self" leave number false and are skipped below.
        const pid_t pid = pid_t(entry.toLongLong(&number));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and ")".
        const QByteArray text = stat.readAll();
        // Skips the ")" and the blank after it, so fields[0] is the state and fields[1] is the
        // parent. For "42 (a b) S 7 …" the fields are "S" and "7".
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, pid_t(fields[1].toLongLong()));
    }
    QList<ProcessInfo> below;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        pid_t at = it.key();
        // A parent that ended between the readings is missing from the map and gives 0, which ends
        // the climb.
        while (at > 1 && at != top)
            at = parents.value(at, 0);
        if (at != top)
            continue;
        ProcessInfo info{it.key(), QFileInfo(QStringLiteral("/proc/%1/exe").arg(it.key())).symLinkTarget(), 0};
        QFile status(QStringLiteral("/proc/%1/status").arg(it.key()));
        // Gone meanwhile, or a zombie that runs nothing any more.
        if (info.program.isEmpty() || !status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Uid:"))
                info.euid = uid_t(line.simplified().split(' ').value(2).toULongLong());
        below.append(info);
    }
    return below;
}

// The seven credential edits of the account panel, checked together when the panel has to stay
// editable.
const char* const kCredentialEdits[] = {"BfApiKey", "BfShopId", "CcApiKey", "CcSecretKey", "AliMid", "AliPass",
    "AliPass2"};

// Needs write access to the store, so the menu writes it directly without pkexec.
TEST_F(SettingsAccountTest, UpdateWritesTheValuesInOrderAndMakesTheTerminalKeyOnce)
{
    OpenSettings();
    ShowTab(2);
    TypeInto("AliMid", QStringLiteral("M-001"));
    // The blank, the dollar sign and the quotes check that a quoted value comes back exactly as
    // typed.
    TypeInto("AliPass", QStringLiteral("pa$$ \"word\""));
    Update();
    EXPECT_EQ(SettingsPopup(), QStringLiteral("決済設定を更新しました。"));

    const QString text = StoreText();
    qsizetype at = -1;
    // Each name must appear after the one before it, which checks the write order fa, fi, ca, cs,
    // am, ag, ap, ac.
    for (const char* name : {"fa=", "fi=", "ca=", "cs=", "am=", "ag=", "ap=", "ac="}) {
        const qsizetype next = text.indexOf(QLatin1String(name));
        EXPECT_GT(next, at) << name << "\n" << text.toStdString();
        at = next;
    }
    EXPECT_EQ(StoredValue("am"), QStringLiteral("M-001"));
    EXPECT_EQ(StoredValue("ap"), QStringLiteral("pa$$ \"word\""));
    // The second password edit was never filled, so its value is written empty, not left out.
    EXPECT_EQ(StoredValue("ac"), QString());
    const QString ag = StoredValue("ag");
    // A new terminal key is an uppercase 8-4-4-4-12 hex id, 36 characters with its hyphens.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(ag)
                    .hasMatch())
        << ag.toStdString();
    // The first write leaves the store readable and writable by its owner only.
    EXPECT_EQ(ModeOf(StorePath()), mode_t(0600));

    // Kept on the next update; a store opened up to others by hand loses
    // that, and keeps the rest of its mode.
    ::chmod(QFile::encodeName(StorePath()).constData(), 0644);
    Update();
    EXPECT_EQ(StoredValue("ag"), ag);
    // From 0644 the update drops the others' read bit and also the group's read bit, which gives
    // 0640.
    EXPECT_EQ(ModeOf(StorePath()), mode_t(0640));

    // Removed by hand: the next update makes a new one.
    WriteStore(StoreText().remove(QRegularExpression(QStringLiteral("ag=\"[^\"]*\"\\n"))));
    ASSERT_EQ(StoredValue("ag"), QString());
    Update();
    const QString renewed = StoredValue("ag");
    // The new key has the same 36-character form but a different value.
    EXPECT_EQ(renewed.size(), 36);
    EXPECT_NE(renewed, ag);
}

TEST_F(SettingsAccountTest, ShowReadsTheStoreAndKeepsSecretsOutOfSight)
{
    // A merchant id that begins with U+FFFE is shown as stored, so that an
    // update writes it back as it was.
    WriteStore(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nam=\"\uFFFEM-7\"\nap=\"secret-pass\"\nac=\"refund-pass\"\nfa=\"k\"\n"));
    OpenSettings();
    EXPECT_EQ(Control<QLineEdit>("AliMid")->text(), QStringLiteral("\uFFFEM-7"));
    EXPECT_EQ(Control<QLineEdit>("AliPass")->text(), QStringLiteral("secret-pass"));
    EXPECT_EQ(Control<QLineEdit>("AliPass2")->text(), QStringLiteral("refund-pass"));
    EXPECT_EQ(Control<QLineEdit>("BfApiKey")->text(), QStringLiteral("k"));
    // Notice and caption of the case where the menu can write the store itself.
    EXPECT_EQ(LabelText("bitcoinNotice"), QStringLiteral("※管理者権限で実行中です。"));
    EXPECT_EQ(Control<QPushButton>("Button6")->text(), QStringLiteral("更新"));
    // The three secret edits show masked text, so the stored word never appears in what is
    // displayed.
    for (const char* name : {"AliPass", "AliPass2", "CcSecretKey"}) {
        auto* edit = Control<QLineEdit>(name);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << name;
        EXPECT_FALSE(edit->displayText().contains(QStringLiteral("pass"))) << name;
    }
    // The cashier fills the edits in order, then tests or updates.
    ShowTab(2);
    Control("AliMid")->setFocus(Qt::MouseFocusReason);
    // Tab from the merchant id goes through both passwords, then Button9, the update button and
    // Button7.
    for (const char* name : {"AliPass", "AliPass2", "Button9", "Button6", "Button7"}) {
        ui::Key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Control(name)) << name;
    }

    // Copying out of a password edit gives nothing.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    Control<QLineEdit>("AliPass")->selectAll();
    Control<QLineEdit>("AliPass")->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // A store without the key leaves the gateway edits as they were and the
    // crypto edits empty.
    WriteStore(QString());
    // Closing and showing again reads the store again, which is how the empty store takes effect.
    Settings()->close();
    Settings()->show();
    EXPECT_EQ(Control<QLineEdit>("AliMid")->text(), QStringLiteral("\uFFFEM-7"));
    EXPECT_EQ(Control<QLineEdit>("BfApiKey")->text(), QString());
}

// Without the right to write the store, the screen hands the values to the
// account store's writer through pkexec: played here by this process (root)
// with the stand-in pkexec running the writer built for tests.
class AccountWriterUpdateTest : public SettingsAccountTest {
protected:
    // Skips unless running as root, because the writer has to run as root. The two environment
    // values point the menu at the writer built for tests and the writer at this test's store.
    void SetUp() override
    {
        SettingsAccountTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "the account store's writer runs as root";
        writer_ = std::make_unique<ScopedEnvironment>("TAZUNADECK_ACCOUNT_WRITER", ACCOUNT_WRITER_FOR_TESTS);
        testStore_ = std::make_unique<ScopedEnvironment>("TAZUNADECK_TEST_STORE", QFile::encodeName(StorePath()));
    }

    // Drops the two environment values before the base teardown, which is the reverse of SetUp.
    void TearDown() override
    {
        testStore_.reset();
        writer_.reset();
        SettingsAccountTest::TearDown();
    }

    // Enter on the focused update button; true once the button is offered
    // again (the writer has ended).
    bool UpdateByKeys()
    {
        ShowTab(2);
        auto* button = Control<QPushButton>("Button6");
        button->setFocus(Qt::TabFocusReason);
        ui::Key(Qt::Key_Return);
        QElapsedTimer clock;
        clock.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        while (!button->isEnabled() && clock.elapsed() < 20000);
        return button->isEnabled();
    }

    std::unique_ptr<ScopedEnvironment> writer_;
    std::unique_ptr<ScopedEnvironment> testStore_;
};

TEST_F(AccountWriterUpdateTest, PanelOffersTheUpdateWithAPasswordPromptAndWritesThroughTheWriter)
{
    WriteStore(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nap=\"secret-pass\"\n"));
    OpenSettings(false);
    EXPECT_EQ(LabelText("bitcoinNotice"),
        QStringLiteral("※決済設定を更新するには管理者の認証が必要です。\n"
                       "「管理者の認証で更新」ボタンを押下すると管理者のパスワードを入力する画面が表示されます。\n"
                       "認証されると決済設定が更新されます（メニューは再起動しません）。"));
    EXPECT_EQ(Control<QPushButton>("Button6")->text(), QStringLiteral("管理者の認証で更新"));
    for (const char* name : kCredentialEdits)
        EXPECT_TRUE(Control(name)->isEnabled()) << name;
    EXPECT_EQ(Control<QLineEdit>("AliPass")->text(), QStringLiteral("secret-pass"));

    const QString writer = QString::fromUtf8(ACCOUNT_WRITER_FOR_TESTS);
    // The cases run in order and share the folder's mode. The 0777 case makes the writer refuse,
    // and the next case sets 0700 so the write goes through.
    const struct {
        const char* what;
        int answer; // the prompt's answer; 0: authenticated
        std::function<void()> arrange;
        QString popup; // empty: none
        bool written;
    } cases[] = {
        {"dismissed prompt", 126, {}, QString(), false},
        {"refused by pkexec", 127, {}, QStringLiteral("決済設定を保存できませんでした。\npkexecが終了コード127で終了しました。"),
            false},
        {"refused by the writer",
            0,
            [&] { ::chmod(QFile::encodeName(machine_.path()).constData(), 0777); },
            QStringLiteral("決済設定を保存できませんでした。\nフォルダ ") + machine_.path()
                + QStringLiteral(" がrootのものでないか、他のユーザーも書き込めるため、書き込みません。決済設定は変更していません。"),
            false},
        {"written", 0, [&] { ::chmod(QFile::encodeName(machine_.path()).constData(), 0700); },
            QStringLiteral("決済設定を更新しました。"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandInPkexec pkexec(writer);
        if (c.answer)
            pkexec.Answer(c.answer);
        if (c.arrange)
            c.arrange();
        // The store's bytes before the update, so a refused case can show they did not change.
        const QByteArray before = ReadFile(StorePath());
        Control<QLineEdit>("AliMid")->clear();
        // The merchant id is cleared and typed again in every case, so a write always has
        // something new to store.
        TypeInto("AliMid", QStringLiteral("M-5"));
        ASSERT_TRUE(UpdateByKeys());

        // The writer alone on pkexec's command line; the menu stays as it was.
        ASSERT_TRUE(pkexec.AwaitRecord());
        // The parent of pkexec is this process, so the menu ran in this test process and was not
        // restarted.
        EXPECT_EQ(pkexec.Parent(), ::getpid());
        // Only the writer's path is on the command line, so the account values do not appear as
        // arguments.
        EXPECT_EQ(pkexec.Arguments(), QStringList{writer});
        EXPECT_TRUE(Settings()->isVisible());
        EXPECT_TRUE(Menu()->isVisible());
        EXPECT_EQ(SettingsPopupShown(), !c.popup.isEmpty());
        if (!c.popup.isEmpty()) {
            EXPECT_EQ(SettingsPopup(), c.popup);
        }
        if (c.written) {
            EXPECT_EQ(StoredValue("am"), QStringLiteral("M-5"));
            // The password was never typed again. It reaches the writer because the edit already
            // held the stored text.
            EXPECT_EQ(StoredValue("ap"), QStringLiteral("secret-pass"));
            EXPECT_EQ(StoredValue("ag").size(), 36);
        } else {
            EXPECT_EQ(ReadFile(StorePath()), before);
        }
        // The popup is closed before the next case, so its state does not carry over.
        if (SettingsPopupShown())
            Click(Settings(), "ButtonPopupOk");
    }
}

TEST_F(AccountWriterUpdateTest, ValueTheStoreWouldReadBackOtherwiseIsNamedBeforeThePasswordIsAskedFor)
{
    // A store in code page 932 whose one non-ASCII text is the password:
    // "ﾃｱ" in its place (bytes C3 B1) would make the whole store valid UTF-8,
    // read back as "ñ". The menu names the field as the writer would.
    const QByteArray store =
        platform::Text::ToCp932(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\r\nam=\"M-1\"\r\nap=\"東\"\r\n"));
    {
        QFile file(StorePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Writes the CP932 bytes as they are, not converted through UTF-8.
        file.write(store);
    }
    OpenSettings(false);
    StandInPkexec pkexec(QString::fromUtf8(ACCOUNT_WRITER_FOR_TESTS));
    Control<QLineEdit>("AliPass")->clear();
    TypeInto("AliPass", QStringLiteral("ﾃｱ"));
    ASSERT_TRUE(UpdateByKeys());
    EXPECT_EQ(SettingsPopup(), QStringLiteral("「パスワード」に保存できない文字が含まれています。\n決済設定は更新していません。"));
    // The check happens before pkexec is called, so no password is asked for and the store is
    // untouched.
    EXPECT_FALSE(pkexec.Recorded());
    EXPECT_EQ(ReadFile(StorePath()), store);
    Click(Settings(), "ButtonPopupOk");

    // Another line keeps the store in code page 932: the same password goes
    // to the writer and reads back as typed.
    {
        QFile file(StorePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The extra line's double-byte bytes are not valid UTF-8, so the store is read as CP932
        // again.
        file.write(platform::Text::ToCp932(QStringLiteral("; 東京店\r\n")) + store);
    }
    ASSERT_TRUE(UpdateByKeys());
    EXPECT_EQ(SettingsPopup(), QStringLiteral("決済設定を更新しました。"));
    EXPECT_TRUE(pkexec.Recorded());
    EXPECT_EQ(StoredValue("ap"), QStringLiteral("ﾃｱ"));
}

TEST_F(SettingsAccountTest, UpdateWithoutPkexecItsPolicyOrTheWriterIsTold)
{
    OpenSettings(false);
    const QString writer = QString::fromUtf8(ACCOUNT_WRITER_FOR_TESTS);
    const QString missing = File("no-writer");
    // Three missing parts, each reported in its own message.
    const struct {
        bool launcher;
        QString policyFor; // empty: no policy
        QString writer;
        QString popup;
    } cases[] = {
        {false, writer, writer, QStringLiteral("決済設定を更新できません。\npkexecがインストールされていません。")},
        {true, QString(), writer,
            QStringLiteral("決済設定を更新できません。\n決済設定の認証ポリシー(jp.morvane.tazunadeck.policy)がインストールされていません。")},
        {true, missing, missing,
            QStringLiteral("決済設定を更新できません。\n決済設定の書き込みプログラム(%1)がインストールされていません。").arg(missing)},
    };
    for (const auto& c : cases) {
        // An empty path for the policy installs no policy.
        StandInPkexec pkexec(c.policyFor);
        ScopedEnvironment writerPath("TAZUNADECK_ACCOUNT_WRITER", QFile::encodeName(c.writer));
        std::unique_ptr<ScopedEnvironment> noLauncher;
        // Points the menu at a pkexec that does not exist, and only for the case that needs it.
        if (!c.launcher)
            noLauncher = std::make_unique<ScopedEnvironment>("TAZUNADECK_PKEXEC", QFile::encodeName(File("no-pkexec")));
        Update();
        EXPECT_EQ(SettingsPopup(), c.popup);
        // The button is offered again after each failure.
        EXPECT_TRUE(Control("Button6")->isEnabled());
        EXPECT_FALSE(pkexec.Recorded());
        // No store file is made in any of these cases.
        EXPECT_FALSE(QFile::exists(StorePath()));
        Click(Settings(), "ButtonPopupOk");
    }
}

// The whole way as it runs on a till: the menu as the till's account (an
// account of this machine with a group of its own, through setpriv), keys on
// the settings screen, the stand-in pkexec installed setuid root, the writer
// as root. Nothing of the menu runs as root.
TEST_F(SettingsAccountTest, TillAccountUpdatesThroughTheWriterFromTheKeyboard)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to install pkexec setuid and to become the till's account";
    // The till account needs a primary group of its own, because the store is checked later to
    // belong to that group.
    const std::optional<TillAccount> till = FindTillAccount();
    if (!till)
        GTEST_SKIP() << "no account of this machine has a primary group of its own to play the till's";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    ASSERT_FALSE(setpriv.isEmpty());

    const QString writer = QString::fromUtf8(ACCOUNT_WRITER_FOR_TESTS);
    StandInPkexec pkexec(writer);
    ASSERT_TRUE(pkexec.IsSetUidRoot());
    QTemporaryDir home;
    // The program folder and the new home belong to the till account. The machine folder stays
    // owned by root, and 0755 lets the till account reach its etc folder.
    for (const QString& folder : {folder_, home.path()})
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), till->uid, till->group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder_).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(machine_.path()).constData(), 0755), 0);
    const QString etc = machine_.filePath(QStringLiteral("etc"));
    ASSERT_TRUE(QDir().mkpath(etc));
    // The store lives in a folder under etc that does not exist yet. Its owner and mode are
    // checked after the writer has run.
    const QString store = etc + QStringLiteral("/morvane/registry.ini");

    // Starts from an empty environment. Only PATH and the sanitizer options are copied, so nothing
    // else from root's environment reaches the menu.
    QProcessEnvironment env;
    for (const char* name : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("MORVANE_REGISTRY"), store);
    env.insert(QStringLiteral("TAZUNADECK_TEST_STORE"), store);
    env.insert(QStringLiteral("TAZUNADECK_ACCOUNT_WRITER"), writer);
    for (const char* name : {"TAZUNADECK_PKEXEC", "TAZUNADECK_POLKIT_ACTIONS", "FAKE_PKEXEC_RECORD"})
        env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    QProcess menu;
    menu.setProcessEnvironment(env);
    // setpriv sets the real and effective user and group to the till's and clears the extra groups
    // before starting the driver on the program folder.
    menu.start(setpriv, {QStringLiteral("--reuid=%1").arg(till->uid), QStringLiteral("--regid=%1").arg(till->group),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral(TILL_SETTINGS_DRIVER), folder_});
    ASSERT_TRUE(menu.waitForStarted(10000));

    // Who runs as root while the update goes on, below the menu.
    QSet<QString> rootPrograms;
    bool menuSeenAsTill = false;
    bool menuWasRoot = false;
    QElapsedTimer clock;
    clock.start();
    // Samples the process tree about every 5 ms until the driver ends or 60 s pass. Each sample
    // records the driver's effective user and every other process that runs as root.
    while (menu.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        for (const ProcessInfo& process : ProcessesBelow(pid_t(menu.processId()))) {
            const bool isMenu = process.pid == pid_t(menu.processId())
                && process.program.endsWith(QStringLiteral("till_settings_driver"));
            menuSeenAsTill |= isMenu && process.euid == till->uid;
            menuWasRoot |= isMenu && process.euid == 0;
            // The driver itself is left out here; the two flags above cover it.
            if (process.pid != pid_t(menu.processId()) && process.euid == 0)
                rootPrograms.insert(QFileInfo(process.program).fileName());
        }
        menu.waitForFinished(5);
    }
    ASSERT_EQ(menu.state(), QProcess::NotRunning);
    const QString output = QString::fromUtf8(menu.readAllStandardOutput());
    ASSERT_EQ(menu.exitCode(), 0) << output.toStdString() << menu.readAllStandardError().toStdString();
    EXPECT_TRUE(menuSeenAsTill);
    EXPECT_FALSE(menuWasRoot);
    // pkexec and the writer are the only programs allowed to run as root, so anything left here
    // fails.
    rootPrograms -= QSet<QString>{QStringLiteral("pkexec"), QFileInfo(writer).fileName()};
    EXPECT_TRUE(rootPrograms.isEmpty()) << QStringList(rootPrograms.values()).join(u' ').toStdString();

    // The driver prints the caption and enabled state, then the popup, then the edits' final
    // values.
    EXPECT_TRUE(output.contains(QStringLiteral("caption=管理者の認証で更新\nenabled=1\n"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("\npopup=決済設定を更新しました。\n"))) << output.toStdString();
    EXPECT_TRUE(output.endsWith(QStringLiteral("AliMid=M-till\nAliPass=till pass \"1\"\nAliPass2=返品1\n")))
        << output.toStdString();

    ASSERT_TRUE(pkexec.AwaitRecord());
    // pkexec was called by the till account, which shows that the menu did not gain root itself.
    EXPECT_EQ(pkexec.Caller(), till->uid);
    EXPECT_EQ(pkexec.Arguments(), QStringList{writer});
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(store).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, till->group);
    // The writer gives the store to root with the till's group and mode 0640, so the till account
    // can read it but not write it.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(store).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0755));
    platform::Registry written(store);
    ASSERT_TRUE(written.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\MORVANE\\MV")));
    EXPECT_EQ(written.ReadString(QStringLiteral("am")), QStringLiteral("M-till"));
    EXPECT_EQ(written.ReadString(QStringLiteral("ap")), QStringLiteral("till pass \"1\""));
    EXPECT_EQ(written.ReadString(QStringLiteral("ac")), QStringLiteral("返品1"));
    EXPECT_EQ(written.ReadString(QStringLiteral("ag")).size(), 36);
    // The four crypto values are written even though none was typed.
    for (const char* name : {"fa", "fi", "ca", "cs"})
        EXPECT_TRUE(written.ValueExists(QString::fromLatin1(name))) << name;
    // Coinvane.ini is the till's own.
    ASSERT_EQ(::lstat(QFile::encodeName(File("Coinvane.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, till->uid);
}

// Existing keys and sections are kept. Only keys that are missing are added.
TEST_F(SettingsAccountTest, CoinvaneIniGetsItsMissingKeysAndKeepsThePresentOnes)
{
    WriteFile("Coinvane.ini", "[cc]\r\nHost=exchange.test\r\n[other]\r\nx=1\r\n");
    OpenSettings();
    Update();
    platform::IniFile ini(File("Coinvane.ini"));
    EXPECT_EQ(ini.ReadString("cc", "Host", ""), QStringLiteral("exchange.test"));
    EXPECT_EQ(ini.ReadString("cc", "Scheme", ""), QStringLiteral("https"));
    EXPECT_EQ(ini.ReadString("cc", "DemoMode", ""), QStringLiteral("NO"));
    EXPECT_EQ(ini.ReadString("cc2", "Host", ""), kCoinvaneSecondHost);
    // The added second host ends in ".example", a name set aside for examples.
    EXPECT_TRUE(kCoinvaneSecondHost.endsWith(QStringLiteral(".example")));
    EXPECT_EQ(ini.ReadString("other", "x", ""), QStringLiteral("1"));
}

TEST_F(SettingsAccountTest, ValueTheStoreCannotHoldIsRefusedForEveryFieldAndNothingIsWritten)
{
    // A store an editor saved in code page 932: it stays so, and "€" would
    // come back as '?', "〜" as "～"; no store holds a control character.
    const QByteArray cp932Store = platform::Text::ToCp932(
        QStringLiteral("; 東京店\r\n[SOFTWARE\\MORVANE\\MV]\r\nam=\"M-1\"\r\nap=\"old\"\r\n"));
    {
        QFile store(StorePath());
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write(cp932Store);
    }
    OpenSettings();
    ShowTab(2);
    // One case per field, each with the caption the refusal message names. The second password is
    // tried with two different characters.
    const struct {
        const char* field;
        QString caption;
        QString text;
    } cases[] = {
        {"BfApiKey", QStringLiteral("APIキー"), QStringLiteral("key€")},
        {"BfShopId", QStringLiteral("店舗ID"), QStringLiteral("shop€")},
        {"CcApiKey", QStringLiteral("APIキー"), QStringLiteral("key€")},
        {"CcSecretKey", QStringLiteral("シークレットキー"), QStringLiteral("secret€")},
        {"AliMid", QStringLiteral("TID"), QStringLiteral("M-€")},
        {"AliPass", QStringLiteral("パスワード"), QStringLiteral("pässwörd€")},
        {"AliPass2", QStringLiteral("返品パスワード"), QStringLiteral("返品€")},
        {"AliPass2", QStringLiteral("返品パスワード"), QStringLiteral("返品〜")},
        {"AliPass", QStringLiteral("パスワード"), QStringLiteral("pass\tword")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        auto* edit = Control<QLineEdit>(c.field);
        const QString before = edit->text();
        // The exchanges' edits are never shown; their text comes from the
        // store. A control character arrives by pasting.
        if (edit->isVisible() && !c.text.contains(u'\t')) {
            edit->setFocus(Qt::MouseFocusReason);
            ui::Key(Qt::Key_A, Qt::ControlModifier);
            ui::Type(c.text);
        } else {
            edit->setText(c.text);
        }
        ASSERT_EQ(edit->text(), c.text);
        Update();
        EXPECT_EQ(SettingsPopup(), QStringLiteral("「%1」に保存できない文字が含まれています。\n決済設定は更新していません。").arg(c.caption));
        // The store keeps its exact bytes, and the ini file is not made either, so the check comes
        // before any write.
        EXPECT_EQ(ReadFile(StorePath()), cp932Store);
        EXPECT_FALSE(QFile::exists(File("Coinvane.ini")));
        Click(Settings(), "ButtonPopupOk");
        // The field gets its old text back, so each update has just one bad field.
        edit->setText(before);
    }

    // What code page 932 holds goes in, and reads back as typed.
    Control("AliPass")->setFocus(Qt::MouseFocusReason);
    ui::Key(Qt::Key_A, Qt::ControlModifier);
    ui::Type(QStringLiteral("パス東京"));
    Update();
    EXPECT_EQ(SettingsPopup(), QStringLiteral("決済設定を更新しました。"));
    EXPECT_EQ(StoredValue("ap"), QStringLiteral("パス東京"));
    // Writing keeps the store in CP932 with its leading comment line.
    EXPECT_TRUE(platform::Text::FromCp932(ReadFile(StorePath())).startsWith(QStringLiteral("; 東京店\r\n")));

    // A UTF-8 store holds every character.
    WriteStore(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nam=\"M-1\"\n"));
    Control("AliPass2")->setFocus(Qt::MouseFocusReason);
    ui::Type(QStringLiteral("pässwörd€"));
    Update();
    EXPECT_EQ(SettingsPopup(), QStringLiteral("決済設定を更新しました。"));
    EXPECT_EQ(StoredValue("ac"), QStringLiteral("pässwörd€"));
}

TEST_F(SettingsAccountTest, FailedStoreWriteIsToldAndNotReportedAsDone)
{
    // The store's folder would have to be made inside a plain file.
    WriteFile("blocker", "x");
    // The store's folder would have to be made under a plain file, so the write fails.
    ScopedEnvironment store("MORVANE_REGISTRY", QFile::encodeName(File("blocker") + QStringLiteral("/registry.ini")));
    OpenSettings();
    TypeInto("AliMid", QStringLiteral("M-1"));
    Update();
    EXPECT_TRUE(SettingsPopup().startsWith(QStringLiteral("決済設定を保存できませんでした。"))) << SettingsPopup().toStdString();
    // The failure message also carries a hint on how to run the menu.
    EXPECT_TRUE(SettingsPopup().contains(QStringLiteral("UACを無効にするか、管理者権限で実行してください。")));
    // The typed text is kept after the failure, so the cashier does not have to type it again.
    EXPECT_EQ(Control<QLineEdit>("AliMid")->text(), QStringLiteral("M-1"));
    Click(Settings(), "ButtonPopupOk");

    // A store whose bytes no encoding reads (82 22): a reader takes them for
    // U+FFFD, which a write would put in their place. The menu leaves it as
    // the account store's writer does.
    const QByteArray unreadable = "[SOFTWARE\\MORVANE\\MV]\r\nam=\"\x82\"\r\n";
    WriteFile("unreadable.ini", unreadable);
    ScopedEnvironment unreadableStore("MORVANE_REGISTRY", QFile::encodeName(File("unreadable.ini")));
    Update();
    EXPECT_TRUE(SettingsPopup().startsWith(QStringLiteral("決済設定を保存できませんでした。"))) << SettingsPopup().toStdString();
    // The unreadable bytes are left exactly as they were.
    EXPECT_EQ(ReadFile(File("unreadable.ini")), unreadable);
}

TEST_F(SettingsAccountTest, StartupButtonsLeaveAtMostOneEntry)
{
    // The install folder with a blank is taken from the store's key for the sales program.
    WriteStore(QStringLiteral("[SOFTWARE\\MORVANE\\TAZUNA]\nINSTALLDIR=\"/srv/tax free\"\n"));
    OpenSettings();
    ShowTab(1);
    const QString sales = AutostartFolder() + QStringLiteral("/Tazuna.desktop");
    const QString menu = AutostartFolder() + QStringLiteral("/Tazunaメニュー.desktop");

    // Each step leaves at most one entry: Button1 and Button3 remove each other's entry, and
    // Button2 removes both. A second Button2 reports the same message even with nothing left to
    // remove.
    const struct {
        const char* button;
        QString popup;
        bool salesEntry;
        bool menuEntry;
    } steps[] = {
        {"Button1", QStringLiteral("Tazunaを自動起動するよう設定しました。"), true, false},
        {"Button3", QStringLiteral("Tazunaメニューを自動起動するよう設定しました。"), false, true},
        {"Button1", QStringLiteral("Tazunaを自動起動するよう設定しました。"), true, false},
        {"Button2", QStringLiteral("自動起動の設定を解除しました。"), false, false},
        {"Button2", QStringLiteral("自動起動の設定を解除しました。"), false, false},
    };
    for (const auto& step : steps) {
        Click(Settings(), step.button);
        EXPECT_EQ(SettingsPopup(), step.popup) << step.button;
        EXPECT_EQ(QFile::exists(sales), step.salesEntry) << step.button;
        EXPECT_EQ(QFile::exists(menu), step.menuEntry) << step.button;
    }

    Click(Settings(), "Button3");
    const QString entry = QString::fromUtf8(ReadFile(menu));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // Exec quotes the path because of its blank. Path is written without quotes.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/srv/tax free/Tazunadeck\"\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nPath=/srv/tax free\n"))) << entry.toStdString();

    // No install folder in the store: the fallback folder.
    WriteStore(QString());
    Click(Settings(), "Button1");
    // With no install folder in the store, the entry points into kSalesInstallFallback.
    EXPECT_TRUE(QString::fromUtf8(ReadFile(sales)).contains(QStringLiteral("\nExec=") + kSalesInstallFallback
        + QStringLiteral("/Tazuna\n")));
    // Setting the sales entry removed the menu's entry.
    EXPECT_FALSE(QFile::exists(menu));
}

TEST_F(SettingsAccountTest, StartupEntryThatCannotBeWrittenIsNotReportedAsSet)
{
    WriteFile("blocker", "x");
    // The autostart folder would have to be made under a plain file, so the entry cannot be
    // written.
    ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(File("blocker")));
    OpenSettings();
    Click(Settings(), "Button1");
    EXPECT_EQ(SettingsPopup(), QStringLiteral("自動起動の設定を保存できませんでした。"));
}

} // namespace
