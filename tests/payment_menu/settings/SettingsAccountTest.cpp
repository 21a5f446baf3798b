// The account panel and the start-up tab: the registry store's account
// values, the elevated restart, Coinvane.ini and the autostart entries.
#include "SettingsFixture.h"

#include "settings/CoinvaneIni.h"
#include "settings/SalesInstallDir.h"

#include "platform/Elevation.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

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

    // Kept on the next update, even with the store opened up by hand.
    ::chmod(QFile::encodeName(StorePath()).constData(), 0644);
    Update();
    EXPECT_EQ(StoredValue("ag"), ag);
    EXPECT_EQ(ModeOf(StorePath()), mode_t(0600));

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

TEST_F(SettingsAccountTest, WithoutTheRightTheButtonRestartsElevatedWithNoSecretOnItsCommandLine)
{
    WriteStore(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nap=\"secret-pass\"\n"));
    OpenSettings(false);
    EXPECT_TRUE(LabelText("bitcoinNotice").startsWith(QStringLiteral("※決済設定を更新するには管理者権限でのアプリ起動が必要です。\n")));
    EXPECT_EQ(LabelText("bitcoinNotice").count(u'\n'), 2);
    EXPECT_EQ(Control<QPushButton>("Button6")->text(), QStringLiteral("管理者権限でメニューを再起動"));
    for (const char* name : kCredentialEdits)
        EXPECT_FALSE(Control(name)->isEnabled()) << name;

    bool menuClosed = false;
    QObject::connect(Menu(), &Tf_0::FormClosed, [&] { menuClosed = true; });
    const QString storeBefore = StoreText();
    Update();

    EXPECT_TRUE(menuClosed);
    ASSERT_EQ(restarts_.size(), 1);
    const QStringList command = restarts_[0];
    EXPECT_EQ(command.value(0), File("Tazunadeck.exe"));
    EXPECT_EQ(command.value(1), QStringLiteral("/elevated"));
    EXPECT_FALSE(command.join(u' ').contains(QStringLiteral("secret")));
    EXPECT_EQ(StoreText(), storeBefore);

    // What the platform would hand to pkexec for it carries no secret either.
    const QStringList launch = platform::Elevation::RestartCommand(command[0], command.mid(1));
    EXPECT_EQ(launch.mid(launch.size() - command.size() + 1), command.mid(1));
    EXPECT_FALSE(launch.join(u' ').contains(QStringLiteral("secret")));
}

TEST_F(SettingsAccountTest, StoreMadeByTheElevatedCopyGoesToTheUserWhoAskedForIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes a store for another user";
    ScopedEnvironment requester("PKEXEC_UID", "65534");
    OpenSettings();
    TypeInto("AliMid", QStringLiteral("M-1"));
    Update();
    EXPECT_EQ(SettingsPopup(), QStringLiteral("決済設定を更新しました。"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(StorePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(65534));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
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
