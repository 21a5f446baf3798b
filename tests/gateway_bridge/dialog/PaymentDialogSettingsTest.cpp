// What the payment dialog takes from its settings files and the registry.
#include "HostProgram.h"
#include "ModalDriver.h"
#include "fixtures/PaymentDialogFixture.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

TEST(PaymentDialogSettings, NumbersAreClampedToTheirRanges)
{
    struct Case {
        const char* key;
        const char* value; // nullptr: key missing
        int expected;
    };
    // StopDisabledInterval is taken as seconds from 1 to 300 and becomes the timer's milliseconds
    // (1 → 1000, 300 → 300000). Zero, out-of-range values, text and a missing key all give 30000.
    // PayCheckRequestInterval keeps 1 to 5 and otherwise falls back to 1. DemoSettlement keeps up
    // to 20 and otherwise falls back to 0.
    const Case cases[] = {
        {"StopDisabledInterval", "0", 30000},   {"StopDisabledInterval", "301", 30000},
        {"StopDisabledInterval", "-1", 30000},  {"StopDisabledInterval", "abc", 30000},
        {"StopDisabledInterval", nullptr, 30000}, {"StopDisabledInterval", "1", 1000},
        {"StopDisabledInterval", "300", 300000}, {"PayCheckRequestInterval", "0", 1},
        {"PayCheckRequestInterval", "6", 1},     {"PayCheckRequestInterval", "5", 5},
        {"DemoSettlement", "20", 20},            {"DemoSettlement", "21", 0},
        {"DemoSettlement", "-1", 0},
    };
    for (const Case& c : cases) {
        // All rows share one test, so each failure is labelled with its key and value.
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(missing)"));
        AlipayKeys keys;
        if (c.value)
            keys[QString::fromLatin1(c.key)] = QString::fromLatin1(c.value);
        // Each row gets a new settings folder and a new dialog, so no row sees another row's
        // value.
        VelumoWorkFolder folder(keys);
        DialogUnderTest dlg;
        // An ASSERT inside the loop ends the whole test at the first row whose settings fail to
        // load.
        ASSERT_TRUE(dlg->SettingsOk);
        const QString key = QString::fromLatin1(c.key);
        // Each key is read back from where the dialog keeps it: the stop timer's interval,
        // PollInterval or DemoSettlement.
        const int actual = key == QLatin1String("StopDisabledInterval")     ? dlg->tmr1->interval()
                           : key == QLatin1String("PayCheckRequestInterval") ? dlg->PollInterval
                                                                             : dlg->DemoSettlement;
        EXPECT_EQ(actual, c.expected);
    }
}

TEST(PaymentDialogSettings, LocalServerPortFromViewmira)
{
    struct Case {
        const char* file; // nullptr: no Viewmira.ini
        int expected;
    };
    // No file gives 52003, and so does 52002. Section and key names match whatever their case, and
    // 60000 and 52010 are taken as they stand.
    const Case cases[] = {
        {nullptr, 52003},
        {"[System]\nSendPortAlipayDll=52002\n", 52003},
        {"[System]\nSendPortAlipayDll=60000\n", 60000},
        {"[system]\nsendportalipaydll=52010\n", 52010},
        // Beyond 16 bits nothing can listen; the default stands in.
        {"[System]\nSendPortAlipayDll=70000\n", 52003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        VelumoWorkFolder folder;
        if (c.file)
            folder.WriteViewmira(QString::fromLatin1(c.file));
        DialogUnderTest dlg;
        EXPECT_EQ(dlg->LocalServerPort, c.expected);
    }
}

TEST(PaymentDialogSettings, DemoModeAddressesAndTheHiddenCode)
{
    {
        // Lower-case yes turns demo on and shows the blinking label. The built-in code is upper
        // case and is in force because none is configured.
        VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("yes")}});
        DialogUnderTest dlg;
        EXPECT_TRUE(dlg->Demo);
        EXPECT_FALSE(dlg->BlinkLabel1->isHidden());
        EXPECT_EQ(dlg->JournalTable, QStringLiteral("journal_denpyo"));
        EXPECT_TRUE(dlg->IsProduction);
        EXPECT_EQ(dlg->NoCoordinationCode, QStringLiteral("QUILVARSTEDOX"));
    }
    {
        // Y is not accepted as yes, so demo stays off. With a configured login URL, IsProduction
        // is false, the settlement URL keeps its built-in base, and the configured code is stored
        // upper-cased.
        VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("Y")},
                                           {QStringLiteral("LoginURL"), QStringLiteral("https://127.0.0.1:9/t")},
                                           {QStringLiteral("NoCoordinationCode"), QStringLiteral("open2024")}});
        DialogUnderTest dlg;
        EXPECT_FALSE(dlg->Demo);
        EXPECT_TRUE(dlg->BlinkLabel1->isHidden());
        EXPECT_FALSE(dlg->IsProduction);
        EXPECT_EQ(dlg->LoginURL, QStringLiteral("https://127.0.0.1:9/t"));
        EXPECT_EQ(dlg->SettlementURL, QStringLiteral(VELUMO_SETTLEMENT_BASE_URL));
        EXPECT_EQ(dlg->NoCoordinationCode, QStringLiteral("OPEN2024"));
    }
    {
        // Training is demo whatever the file says, and keeps its own journal.
        VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("NO")}});
        // Built with true, the dialog is in demo despite NO, and its journal table gets the _tr
        // suffix.
        DialogUnderTest dlg(true);
        EXPECT_TRUE(dlg->Demo);
        EXPECT_EQ(dlg->JournalTable, QStringLiteral("journal_denpyo_tr"));
    }
}

TEST(PaymentDialogSettings, PosHostIsTheProgramFileNotItsFolder)
{
    // Only the file name is matched, regardless of case and with a trailing digit allowed; a
    // folder with that name holding another program does not match.
    EXPECT_TRUE(IsPosHostProgram(QStringLiteral("/opt/pos/mvtouch.exe")));
    EXPECT_TRUE(IsPosHostProgram(QStringLiteral("/opt/pos/MvTouch2.exe")));
    EXPECT_FALSE(IsPosHostProgram(QStringLiteral("/opt/MvTouch/Tazunadeck")));

    VelumoWorkFolder folder;
    // A path ending in MvTouch with no extension still counts as the host.
    SetHostProgramPathForTesting(QStringLiteral("/opt/pos/MvTouch"));
    {
        DialogUnderTest dlg;
        EXPECT_TRUE(dlg->IsPosHost);
    }
    // With an empty path, the dialog reports no POS host.
    SetHostProgramPathForTesting(QString());
    DialogUnderTest dlg;
    EXPECT_FALSE(dlg->IsPosHost);
}

TEST(PaymentDialogSettings, AccountValuesDecideWhetherTheDialogRuns)
{
    // The notice expected whenever the account values are incomplete.
    const QString missing = QStringLiteral("決済情報が登録されておりません。\n基本設定より登録してください。");
    struct Case {
        const char* registry;
        bool settingsOk;
        bool notice;
    };
    // A missing am, an empty ag or an empty file all fail the same way and bring up the notice.
    // With am, ag and ap set, the dialog runs even without ac.
    const Case cases[] = {
        {"[SOFTWARE\\MORVANE\\MV]\nam=\"M1\"\nag=\"\"\nap=\"p\"\n", false, true},
        {"[SOFTWARE\\MORVANE\\MV]\nag=\"G\"\nap=\"p\"\n", false, true},
        {"", false, true}, // no key at all reads like missing values
        {"[SOFTWARE\\MORVANE\\MV]\nam=\"M1\"\nag=\"G\"\nap=\"p\"\n", true, false}, // ac may be empty
        // A terminal key that is one U+FEFF is a key (the update keeps it),
        // no byte-order mark before an empty text.
        {"[SOFTWARE\\MORVANE\\MV]\nam=\"M1\"\nag=\"\xEF\xBB\xBF\"\nap=\"p\"\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registry);
        VelumoWorkFolder folder;
        folder.WriteRegistry(QString::fromUtf8(c.registry));
        // Built before the dialog because the notice opens while DialogUnderTest is being
        // constructed, before SettingsOk can be checked.
        ModalDriver driver(30000);
        if (c.notice)
            driver.On(
                QStringLiteral("frmConfirmRetry"),
                [](QWidget* w) {
                    // The notice offers no second attempt.
                    EXPECT_FALSE(ui::Child(w, QStringLiteral("plButton2"))->isVisible());
                    // plButton1 dismisses the notice.
                    ui::Click(w, QStringLiteral("plButton1"));
                },
                missing);
        DialogUnderTest dlg;
        EXPECT_EQ(dlg->SettingsOk, c.settingsOk);
        // The driver must have met every expected window without timing out and with Stuck()
        // empty.
        EXPECT_TRUE(driver.Finished());
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_TRUE(driver.Stuck().isEmpty()) << driver.Stuck().toStdString();
    }
}

TEST(PaymentDialogSettings, RegistryValueOfTheWrongTypeIsLoggedNotShown)
{
    VelumoWorkFolder folder;
    // ap holds a dword instead of a string.
    folder.WriteRegistry(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nam=\"M1\"\nag=\"G\"\nap=dword:0000002a\n"));
    ModalDriver driver(3000); // nothing is expected on screen
    {
        DialogUnderTest dlg;
        EXPECT_FALSE(dlg->SettingsOk);
    }
    EXPECT_TRUE(driver.Stuck().isEmpty()) << driver.Stuck().toStdString();
    // The failure appears only in the log.
    EXPECT_TRUE(folder.LogMessages().contains(QStringLiteral("レジストリ読み込みエラー")));
}

TEST(PaymentDialogSettings, UnusableLogFolderStopsBeforeAnySettingIsRead)
{
    VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    // A plain file created at LOG takes the place where the log folder belongs.
    QFile blocker(folder.Path() + QStringLiteral("/LOG"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the log folder belongs
    blocker.close();
    ModalDriver driver(30000);
    driver.On(
        QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); },
        QStringLiteral("ログファイルが操作出来ません。\n処理を終了します。"));
    DialogUnderTest dlg;
    EXPECT_TRUE(driver.Finished());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_FALSE(dlg->SettingsOk);
    EXPECT_FALSE(dlg->Demo); // the settings file was never read
    // Startup stops at the log check, so no HTTP server is created.
    EXPECT_EQ(dlg->HttpServer, nullptr);
}
