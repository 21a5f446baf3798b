// The account panel and the start-up tab: the registry store's account
// values, the elevated restart, Coinvane.ini and the autostart entries.
#include "SettingsFixture.h"
#include "StandInPkexec.h"
#include "Unprivileged.h"

#include "settings/CoinvaneIni.h"
#include "settings/SalesInstallDir.h"

#include "platform/Elevation.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsAccountTest : public SettingsFixture {
protected:
    QString StoreText() const
    {
        QFile f(StorePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void WriteStore(const QString& text) const
    {
        QFile f(StorePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    QString StoredValue(const char* name) const
    {
        platform::Registry registry(StorePath());
        return registry.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\MORVANE\\MV"))
            ? registry.ReadString(QString::fromLatin1(name))
            : QStringLiteral("<no key>");
    }

    void Update()
    {
        ShowTab(2);
        Click(Settings(), "Button6");
    }

    static mode_t ModeOf(const QString& path)
    {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }
};

const char* const kCredentialEdits[] = {"BfApiKey", "BfShopId", "CcApiKey", "CcSecretKey", "AliMid", "AliPass",
    "AliPass2"};

TEST_F(SettingsAccountTest, UpdateWritesTheValuesInOrderAndMakesTheTerminalKeyOnce)
{
    OpenSettings();
    ShowTab(2);
    TypeInto("AliMid", QStringLiteral("M-001"));
    TypeInto("AliPass", QStringLiteral("pa$$ \"word\""));
    Update();
    EXPECT_EQ(SettingsPopup(), QStringLiteral("決済設定を更新しました。"));

    const QString text = StoreText();
    qsizetype at = -1;
    for (const char* name : {"fa=", "fi=", "ca=", "cs=", "am=", "ag=", "ap=", "ac="}) {
        const qsizetype next = text.indexOf(QLatin1String(name));
        EXPECT_GT(next, at) << name << "\n" << text.toStdString();
        at = next;
    }
    EXPECT_EQ(StoredValue("am"), QStringLiteral("M-001"));
    EXPECT_EQ(StoredValue("ap"), QStringLiteral("pa$$ \"word\""));
    EXPECT_EQ(StoredValue("ac"), QString());
    const QString ag = StoredValue("ag");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(ag)
                    .hasMatch())
        << ag.toStdString();
    EXPECT_EQ(ModeOf(StorePath()), mode_t(0600));

    // Kept on the next update; a store opened up to others by hand loses
    // that, and keeps the rest of its mode.
    ::chmod(QFile::encodeName(StorePath()).constData(), 0644);
    Update();
    EXPECT_EQ(StoredValue("ag"), ag);
    EXPECT_EQ(ModeOf(StorePath()), mode_t(0640));

    // Removed by hand: the next update makes a new one.
    WriteStore(StoreText().remove(QRegularExpression(QStringLiteral("ag=\"[^\"]*\"\\n"))));
    ASSERT_EQ(StoredValue("ag"), QString());
    Update();
    const QString renewed = StoredValue("ag");
    EXPECT_EQ(renewed.size(), 36);
    EXPECT_NE(renewed, ag);
}

TEST_F(SettingsAccountTest, ShowReadsTheStoreAndKeepsSecretsOutOfSight)
{
    WriteStore(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nam=\"M-7\"\nap=\"secret-pass\"\nac=\"refund-pass\"\nfa=\"k\"\n"));
    OpenSettings();
    EXPECT_EQ(Control<QLineEdit>("AliMid")->text(), QStringLiteral("M-7"));
    EXPECT_EQ(Control<QLineEdit>("AliPass")->text(), QStringLiteral("secret-pass"));
    EXPECT_EQ(Control<QLineEdit>("AliPass2")->text(), QStringLiteral("refund-pass"));
    EXPECT_EQ(Control<QLineEdit>("BfApiKey")->text(), QStringLiteral("k"));
    EXPECT_EQ(LabelText("bitcoinNotice"), QStringLiteral("※管理者権限で実行中です。"));
    EXPECT_EQ(Control<QPushButton>("Button6")->text(), QStringLiteral("更新"));
    for (const char* name : {"AliPass", "AliPass2", "CcSecretKey"}) {
        auto* edit = Control<QLineEdit>(name);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << name;
        EXPECT_FALSE(edit->displayText().contains(QStringLiteral("pass"))) << name;
    }
    // The cashier fills the edits in order, then tests or updates.
    ShowTab(2);
    Control("AliMid")->setFocus(Qt::MouseFocusReason);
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
    Settings()->close();
    Settings()->show();
    EXPECT_EQ(Control<QLineEdit>("AliMid")->text(), QStringLiteral("M-7"));
    EXPECT_EQ(Control<QLineEdit>("BfApiKey")->text(), QString());
}

TEST_F(SettingsAccountTest, WithoutTheRightTheMenuWaitsHiddenForPkexecAndComesBack)
{
    WriteStore(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nap=\"secret-pass\"\n"));
    OpenSettings(false);
    EXPECT_TRUE(LabelText("bitcoinNotice").startsWith(QStringLiteral("※決済設定を更新するには管理者権限でのアプリ起動が必要です。\n")));
    EXPECT_EQ(LabelText("bitcoinNotice").count(u'\n'), 2);
    EXPECT_EQ(Control<QPushButton>("Button6")->text(), QStringLiteral("管理者権限でメニューを再起動"));
    for (const char* name : kCredentialEdits)
        EXPECT_FALSE(Control(name)->isEnabled()) << name;

    const QString program = QFileInfo(platform::Shell::ProgramPath(File("Tazunadeck.exe"))).absoluteFilePath();
    StandInPkexec pkexec(program);
    pkexec.Hold();
    bool menuClosed = false;
    QObject::connect(Menu(), &Tf_0::FormClosed, [&] { menuClosed = true; });
    const QString storeBefore = StoreText();
    ShowTab(2);
    Control("Button6")->setFocus(Qt::TabFocusReason);
    ui::Key(Qt::Key_Return);

    // pkexec is this process's child, given the program and "/elevated"
    // alone, while the menu waits hidden but alive.
    ASSERT_TRUE(pkexec.AwaitRecord());
    EXPECT_EQ(pkexec.Parent(), ::getpid());
    EXPECT_EQ(pkexec.Arguments(), (QStringList{program, QStringLiteral("/elevated")}));
    EXPECT_FALSE(Settings()->isVisible());
    EXPECT_FALSE(Menu()->isVisible());
    EXPECT_FALSE(menuClosed);

    pkexec.Release();
    QElapsedTimer clock;
    clock.start();
    while (!Settings()->isVisible() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(Settings()->isVisible());
    EXPECT_TRUE(Menu()->isVisible());
    EXPECT_EQ(Control<QTabWidget>("TabControl1")->currentWidget()->objectName(), QStringLiteral("TabItemAccount"));
    EXPECT_FALSE(menuClosed);
    EXPECT_EQ(StoreText(), storeBefore);
}

TEST_F(SettingsAccountTest, RestartWithoutPkexecOrItsPolicyIsToldAndTheMenuStays)
{
    OpenSettings(false);
    const QString program = QFileInfo(platform::Shell::ProgramPath(File("Tazunadeck.exe"))).absoluteFilePath();
    const struct {
        bool launcher;
        bool policy;
        QString popup;
    } cases[] = {
        {false, true, QStringLiteral("管理者権限でメニューを再起動できません。\npkexecがインストールされていません。")},
        {true, false,
            QStringLiteral("管理者権限でメニューを再起動できません。\nメニューの認証ポリシー(jp.morvane.tazunadeck.policy)がインストールされていません。")},
    };
    for (const auto& c : cases) {
        StandInPkexec pkexec(c.policy ? program : QString());
        std::unique_ptr<ScopedEnvironment> noLauncher;
        if (!c.launcher)
            noLauncher = std::make_unique<ScopedEnvironment>("TAZUNADECK_PKEXEC", QFile::encodeName(File("no-pkexec")));
        Update();
        EXPECT_EQ(SettingsPopup(), c.popup);
        EXPECT_TRUE(Settings()->isVisible());
        EXPECT_TRUE(Menu()->isVisible());
        EXPECT_FALSE(pkexec.Recorded());
        Click(Settings(), "ButtonPopupOk");
    }
}

// The copy pkexec starts, played by this process as root for the till's
// account "nobody" (uid 65534, group nogroup), over a program folder that
// account owns and a machine store of the test's own.
class ElevatedAccountSessionTest : public SettingsAccountTest {
protected:
    void SetUp() override
    {
        SettingsAccountTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to play the elevated copy and to become the till's account";
        const passwd* nobody = ::getpwuid(kTill);
        ASSERT_NE(nobody, nullptr);
        tillGroup_ = nobody->pw_gid;
        for (const QString& folder : {folder_, machine_.path()})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder_).constData(), kTill, tillGroup_), 0);
        savedMachineStore_ = platform::Registry::MachineStorePath();
        platform::Registry::SetMachineStorePath(MachineStore());
        requester_ = std::make_unique<ScopedEnvironment>("PKEXEC_UID", QByteArray::number(kTill));
        before_ = QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    void TearDown() override
    {
        requester_.reset();
        if (!savedMachineStore_.isEmpty())
            platform::Registry::SetMachineStorePath(savedMachineStore_);
        SettingsAccountTest::TearDown();
    }

    QString MachineStore() const { return machine_.filePath(QStringLiteral("etc/morvane/registry.ini")); }

    // As the elevated copy starts: the account panel alone.
    void ServeSession()
    {
        program_ = std::make_unique<MenuProgram>(folder_);
        Settings()->ServeAccountSession();
        ASSERT_TRUE(Settings()->isVisible());
        QApplication::setActiveWindow(Settings());
    }

    void UpdateByKeys(const QString& merchant)
    {
        Control<QLineEdit>("AliMid")->clear();
        TypeInto("AliMid", merchant);
        Control("Button6")->setFocus(Qt::TabFocusReason);
        ui::Key(Qt::Key_Return);
    }

    static struct stat StatOf(const QString& path)
    {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st;
    }

    static constexpr uid_t kTill = 65534;
    gid_t tillGroup_ = 0;
    QString savedMachineStore_;
    std::unique_ptr<ScopedEnvironment> requester_;
    QStringList before_;
};

TEST_F(ElevatedAccountSessionTest, UpdateLeavesTheStoreRootsAndTheTillItsFiles)
{
    ServeSession();
    auto* tabs = Control<QTabWidget>("TabControl1");
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_EQ(tabs->isTabVisible(i), tabs->widget(i)->objectName() == QStringLiteral("TabItemAccount")) << i;
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("TabItemAccount"));
    EXPECT_FALSE(Control("Button9")->isVisible()); // no library of the program folder loaded as root
    EXPECT_TRUE(Control("AliMid")->isEnabled());

    UpdateByKeys(QStringLiteral("M-9"));
    EXPECT_EQ(SettingsPopup(), QStringLiteral("決済設定を更新しました。"));

    // The machine's store, whatever the caller's MORVANE_REGISTRY said.
    EXPECT_FALSE(QFile::exists(StorePath()));
    const struct stat store = StatOf(MachineStore());
    EXPECT_EQ(store.st_uid, 0u);
    EXPECT_EQ(store.st_gid, tillGroup_);
    EXPECT_EQ(store.st_mode & 07777, mode_t(0640));
    // Coinvane.ini was written as the till's account; nothing root-owned was
    // left in its program folder.
    for (const QString& name :
        QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!before_.contains(name)) {
            EXPECT_EQ(StatOf(QDir(folder_).filePath(name)).st_uid, kTill) << name.toStdString();
        }
    }
    EXPECT_EQ(StatOf(File("Coinvane.ini")).st_uid, kTill);

    const QString machineStore = MachineStore();
    const QString folder = folder_;
    EXPECT_TRUE(RunUnprivileged([&] {
        const QString key = QStringLiteral("SOFTWARE\\MORVANE\\MV");
        platform::Registry till(machineStore);
        bool ok = till.OpenKeyReadOnly(key) && till.ReadString(QStringLiteral("am")) == QStringLiteral("M-9")
            && !till.OpenKey(key, false);
        try {
            till.WriteString(QStringLiteral("am"), QStringLiteral("changed"));
            ok = false;
        } catch (const platform::RegistryError&) {
        }
        for (const char* name : {"settlement.db", "receipt_footer.txt", "Coinvane.ini", "Tazunadeck.ini"}) {
            QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
            ok = ok && file.open(QIODevice::ReadWrite | QIODevice::Append) && file.write("\n") == 1;
        }
        return ok;
    }));

    // "戻る" ends the copy and writes nothing of the menu's; root wrote no
    // start-up entry either.
    bool ended = false;
    QObject::connect(Settings(), &Tf_5_1::AccountSessionEnded, [&] { ended = true; });
    Control("Button7")->setFocus(Qt::TabFocusReason);
    ui::Key(Qt::Key_Return);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(Settings()->isVisible());
    EXPECT_FALSE(QFile::exists(AutostartFolder()));
    EXPECT_EQ(StatOf(File("Tazunadeck.ini")).st_uid, kTill);
}

TEST_F(ElevatedAccountSessionTest, StoreTheTillOwnedOrALinkIsNeverLeftInItsHands)
{
    ServeSession();
    QDir().mkpath(QFileInfo(MachineStore()).absolutePath());

    // A store handed to the till by an earlier version goes back to root.
    {
        QFile f(MachineStore());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SOFTWARE\\MORVANE\\MV]\nam=\"old\"\n");
    }
    ASSERT_EQ(::chown(QFile::encodeName(MachineStore()).constData(), kTill, tillGroup_), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(MachineStore()).constData(), 0600), 0);
    UpdateByKeys(QStringLiteral("M-1"));
    EXPECT_EQ(SettingsPopup(), QStringLiteral("決済設定を更新しました。"));
    struct stat st = StatOf(MachineStore());
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, tillGroup_);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));

    // A link at the store's path: refused, and the file it names untouched.
    const QString victim = machine_.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("root's own\n");
    }
    ASSERT_TRUE(QFile::remove(MachineStore()));
    ASSERT_TRUE(QFile::link(victim, MachineStore()));
    UpdateByKeys(QStringLiteral("M-2"));
    EXPECT_TRUE(SettingsPopup().startsWith(QStringLiteral("決済設定を保存できませんでした。"))) << SettingsPopup().toStdString();
    EXPECT_EQ(ReadFile(victim), QByteArray("root's own\n"));
    st = StatOf(victim);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_TRUE(QFileInfo(MachineStore()).isSymLink());
}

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
    EXPECT_TRUE(kCoinvaneSecondHost.endsWith(QStringLiteral(".example")));
    EXPECT_EQ(ini.ReadString("other", "x", ""), QStringLiteral("1"));
}

TEST_F(SettingsAccountTest, PasswordTheStoreCannotHoldIsRefusedAndNothingIsWritten)
{
    // A store an editor saved in code page 932: it stays so, and "ä" and "€"
    // would come back as '?'.
    const QByteArray cp932Store = platform::Text::ToCp932(
        QStringLiteral("; 東京店\r\n[SOFTWARE\\MORVANE\\MV]\r\nam=\"M-1\"\r\nap=\"old\"\r\n"));
    QFile store(StorePath());
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(cp932Store);
    store.close();
    OpenSettings();
    ShowTab(2);
    Control("AliPass")->setFocus(Qt::MouseFocusReason);
    ui::Key(Qt::Key_A, Qt::ControlModifier);
    ui::Type(QStringLiteral("pässwörd€"));
    Update();
    EXPECT_EQ(SettingsPopup(), QStringLiteral("「パスワード」に保存できない文字が含まれています。\n決済設定は更新していません。"));
    EXPECT_EQ(ReadFile(StorePath()), cp932Store);
    EXPECT_FALSE(QFile::exists(File("Coinvane.ini")));

    // What code page 932 holds goes in, and reads back as typed.
    Control("AliPass")->setFocus(Qt::MouseFocusReason);
    ui::Key(Qt::Key_A, Qt::ControlModifier);
    ui::Type(QStringLiteral("パス東京"));
    Update();
    EXPECT_EQ(SettingsPopup(), QStringLiteral("決済設定を更新しました。"));
    EXPECT_EQ(StoredValue("ap"), QStringLiteral("パス東京"));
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
    ScopedEnvironment store("MORVANE_REGISTRY", QFile::encodeName(File("blocker") + QStringLiteral("/registry.ini")));
    OpenSettings();
    TypeInto("AliMid", QStringLiteral("M-1"));
    Update();
    EXPECT_TRUE(SettingsPopup().startsWith(QStringLiteral("決済設定を保存できませんでした。"))) << SettingsPopup().toStdString();
    EXPECT_TRUE(SettingsPopup().contains(QStringLiteral("UACを無効にするか、管理者権限で実行してください。")));
    EXPECT_EQ(Control<QLineEdit>("AliMid")->text(), QStringLiteral("M-1"));
}

TEST_F(SettingsAccountTest, StartupButtonsLeaveAtMostOneEntry)
{
    WriteStore(QStringLiteral("[SOFTWARE\\MORVANE\\TAZUNA]\nINSTALLDIR=\"/srv/tax free\"\n"));
    OpenSettings();
    ShowTab(1);
    const QString sales = AutostartFolder() + QStringLiteral("/Tazuna.desktop");
    const QString menu = AutostartFolder() + QStringLiteral("/Tazunaメニュー.desktop");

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
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/srv/tax free/Tazunadeck\"\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nPath=/srv/tax free\n"))) << entry.toStdString();

    // No install folder in the store: the fallback folder.
    WriteStore(QString());
    Click(Settings(), "Button1");
    EXPECT_TRUE(QString::fromUtf8(ReadFile(sales)).contains(QStringLiteral("\nExec=") + kSalesInstallFallback
        + QStringLiteral("/Tazuna\n")));
    EXPECT_FALSE(QFile::exists(menu));
}

TEST_F(SettingsAccountTest, StartupEntryThatCannotBeWrittenIsNotReportedAsSet)
{
    WriteFile("blocker", "x");
    ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(File("blocker")));
    OpenSettings();
    Click(Settings(), "Button1");
    EXPECT_EQ(SettingsPopup(), QStringLiteral("自動起動の設定を保存できませんでした。"));
}

} // namespace
