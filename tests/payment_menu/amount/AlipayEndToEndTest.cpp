// An Alipay payment from the menu's button to the history row and the
// receipt file, through the real payment library loaded as the menu loads it.
#include "fixtures/MenuFixture.h"

#include "fixtures/AlipayGateway.h"

#include "ModalDriver.h"

#include "platform/Text.h"

#include <QRegularExpression>

namespace {

class AlipayEndToEndTest : public MenuFixture {};

TEST_F(AlipayEndToEndTest, DemoPaymentBecomesAHistoryRowAndAReceipt)
{
    // The library reads its settings from the current folder.
    VelumoWorkFolder velumoFolder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    // The built library is placed under the same file name the menu loads, so the real loading
    // path runs in this test.
    InstallLibrary(TEST_BIN_DIR "/libVelumo.so", "libVelumo.so");
    WriteMenuSettings(false, true, false, true);
    StartMenu();

    Click(Menu(), "BtnAlipay");
    KeyAmount(QStringLiteral("1500"));
    Find<QLineEdit>(Entry(), "EditStaff")->setText(QStringLiteral("O'Neil 鈴木"));

    ModalDriver driver;
    // This handler answers the library's own form by typing a 16-digit code and pressing Return,
    // as a cashier scanning the customer's code would.
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) {
        ui::Type(QStringLiteral("1234567890123456"));
        ui::Key(Qt::Key_Return);
    });
    Click(Entry(), "Button5");
    // If a form appears that no handler answers, Finished() is false and Stuck() names the form
    // that stopped the run.
    ASSERT_TRUE(driver.Finished()) << driver.Stuck().toStdString();
    // After the payment returns, the library must no longer be mapped into the process, so it is
    // unloaded once the payment ends.
    EXPECT_FALSE(IsMapped(File("libVelumo.so")));

    const auto rows = Store()->SelectHistory(0, QString());
    ASSERT_EQ(rows.size(), 1u) << MemoText().toStdString();
    const SettlementRow& row = rows[0].row;
    EXPECT_EQ(row.type, stAlipay);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DEMO\\d{14}$")).match(row.tracking).hasMatch())
        << row.tracking.toStdString();
    EXPECT_EQ(row.yen, QStringLiteral("1500"));
    EXPECT_EQ(row.status, ssPaid);
    EXPECT_EQ(row.staff, QStringLiteral("O'Neil 鈴木"));
    EXPECT_EQ(row.date, QStringLiteral("2022/11/24 12:34:56"));

    // The receipt's name carries the row's date and time as digits only: 2022/11/24 12:34:56
    // becomes 20221124123456.
    ASSERT_EQ(ReceiptFiles(), QStringList{QStringLiteral("Receipt20221124123456.txt")});
    const QStringList lines = ReceiptLines("Receipt20221124123456.txt");
    ASSERT_GE(lines.size(), 5);
    // Receipt lines are 42 columns wide and each value is right-aligned: 42 − 6 ("Alipay") − 18
    // (tracking) leaves 18 spaces.
    EXPECT_EQ(lines[2], QStringLiteral("Alipay") + QString(42 - 6 - 18, u' ') + row.tracking);
    // The label counts as 17 columns if each of its two kanji takes two columns (2·2 + 13); with
    // the 4 digits of "1500" that leaves 21 spaces.
    EXPECT_EQ(lines[3], QStringLiteral("金額(Amount JPY):") + QString(42 - 17 - 4, u' ') + QStringLiteral("1500"));
    // The print program's first record holds the receipt name without its .txt extension.
    EXPECT_EQ(ProgramRecord("Prentova", 1),
        (QStringList{QStringLiteral("1"), QStringLiteral("[/tReceipt20221124123456 ]")}));

    EXPECT_FALSE(Entry()->isVisible());
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。"));
}

TEST_F(AlipayEndToEndTest, GatewayPaymentBecomesAHistoryRowAndAReceipt)
{
    AlipayGateway gateway;
    ASSERT_TRUE(gateway.Start()) << gateway.sim.Output();
    GatewaySimProcess& sim = gateway.sim;
    // Captured on the second status poll, as a real customer's app would take a moment.
    ASSERT_TRUE(sim.Script({{"step", "request"}, {"captureAfter", 2}}));
    InstallLibrary(TEST_BIN_DIR "/libVelumo.so", "libVelumo.so");
    WriteMenuSettings(false, true, false, true);
    StartMenu();

    Click(Menu(), "BtnAlipay");
    KeyAmount(QStringLiteral("2480"));
    Find<QLineEdit>(Entry(), "EditStaff")->setText(QStringLiteral("佐藤"));

    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) {
        ui::Type(QStringLiteral("2812345678901234"));
        ui::Key(Qt::Key_Return);
    });
    Click(Entry(), "Button5");
    ASSERT_TRUE(driver.Finished()) << driver.Stuck().toStdString();
    EXPECT_FALSE(IsMapped(File("libVelumo.so")));

    // The gateway holds exactly one captured sale, and the history row names it.
    const auto rows = Store()->SelectHistory(0, QString());
    ASSERT_EQ(rows.size(), 1u) << MemoText().toStdString() << sim.Output();
    const SettlementRow& row = rows[0].row;
    EXPECT_EQ(row.type, stAlipay);
    EXPECT_EQ(row.yen, QStringLiteral("2480"));
    EXPECT_EQ(row.status, ssPaid);
    EXPECT_EQ(row.staff, QStringLiteral("佐藤"));
    const std::string state = sim.State().dump();
    // The tracking number is not checked against a pattern here; the test only requires it to
    // appear in the gateway's recorded state.
    EXPECT_NE(state.find(row.tracking.toStdString()), std::string::npos) << state;

    ASSERT_EQ(ReceiptFiles(), QStringList{QStringLiteral("Receipt20221124123456.txt")});
    const QStringList lines = ReceiptLines("Receipt20221124123456.txt");
    ASSERT_GE(lines.size(), 5);
    // The gateway's tracking length is not fixed, so this test checks only where the tracking
    // ends, not the padding before it.
    EXPECT_TRUE(lines[2].endsWith(row.tracking)) << lines[2].toStdString();
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。"));
}

// The customer pays part of the keyed amount: the cashier changes it with the
// library's "一部支払" before scanning. The gateway is asked for the part, and
// the row, the receipt and the success line hold what was settled.
TEST_F(AlipayEndToEndTest, PartPaymentIsRecordedAtTheAmountSettled)
{
    AlipayGateway gateway;
    ASSERT_TRUE(gateway.Start()) << gateway.sim.Output();
    InstallLibrary(TEST_BIN_DIR "/libVelumo.so", "libVelumo.so");
    WriteMenuSettings(false, true, false, true);
    StartMenu();

    Click(Menu(), "BtnAlipay");
    KeyAmount(QStringLiteral("2480"));
    ModalDriver driver;
    // Both handlers for frmVelumo are registered on purpose: the first time the form appears, btn3
    // opens the amount input, and the second time it takes the scan.
    driver.On(QStringLiteral("frmVelumo"), [](QWidget* w) { ui::Click(w, QStringLiteral("btn3")); })
        .On(QStringLiteral("frmNumInput"),
            [](QWidget*) {
                ui::Type(QStringLiteral("2000"));
                ui::Key(Qt::Key_Return);
            })
        .On(QStringLiteral("frmVelumo"), [](QWidget*) {
            ui::Type(QStringLiteral("2812345678901234"));
            ui::Key(Qt::Key_Return);
        });
    Click(Entry(), "Button5");
    // Seen() lists every form the driver met, so a failure shows how far the sequence got.
    ASSERT_TRUE(driver.Finished()) << driver.Stuck().toStdString() << driver.Seen().join(" | ").toStdString();

    const auto requests = gateway.Requests("request");
    ASSERT_EQ(requests.size(), 1u);
    const std::string query = requests[0].value("query", "");
    // The trailing "&" makes the match stop exactly at 2000, so an amount such as 20000 would not
    // pass.
    EXPECT_NE(query.find("amount=2000&"), std::string::npos) << query;

    const auto rows = Store()->SelectHistory(0, QString());
    ASSERT_EQ(rows.size(), 1u) << MemoText().toStdString();
    EXPECT_EQ(rows[0].row.yen, QStringLiteral("2000"));
    const QStringList lines = ReceiptLines("Receipt20221124123456.txt");
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" 2000"))) << lines[3].toStdString();
    // The memo reports the settled 2000, not the 2480 that was keyed.
    EXPECT_TRUE(MemoText().startsWith(QStringLiteral("処理成功\n決済金額:2000"))) << MemoText().toStdString();
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。"));
}

} // namespace
