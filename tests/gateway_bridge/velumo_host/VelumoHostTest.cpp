// The payment library through its exports, loaded with dlopen the way the
// menu program loads it, with its real dialogs answered on screen.
#include "ModalDriver.h"
#include "VelumoLibrary.h"
#include "VelumoWorkFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

QString TransId(const PaymentResult& r)
{
    return QString::fromLatin1(r.transId, int(strnlen(r.transId, sizeof r.transId)));
}

bool IsInitial(const PaymentResult& r)
{
    const PaymentResult initial = PaymentResultInitial();
    return std::memcmp(&r, &initial, sizeof r) == 0;
}

void ExpectDriverDone(const ModalDriver& driver)
{
    EXPECT_TRUE(driver.Finished()) << "answered: " << driver.Seen().join(" | ").toStdString()
                                   << "\non screen: " << driver.Stuck().toStdString();
    EXPECT_FALSE(driver.TimedOut());
}

// Threads of the process, without Qt's global pool: its idle workers (Qt
// scales pictures on them) come and go on their own and run no code of ours.
int ThreadCount()
{
    int count = 0;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks + task + QStringLiteral("/comm"));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() != "Thread (pooled)")
            ++count;
    }
    return count;
}

// Closes the payment dialog from stage 1 with F1 and leaves the stop notice.
void CloseFromStageOne(ModalDriver& driver)
{
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ui::Key(Qt::Key_F1); })
        .On(
            QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); },
            QStringLiteral("中止しました"));
}

// Presses a shown button through the accessibility layer, found from the
// window down by its role and name, as a screen reader does.
bool PressThroughScreenReader(QWidget* window, const QString& caption)
{
    const std::function<QAccessibleInterface*(QAccessibleInterface*)> find =
        [&](QAccessibleInterface* node) -> QAccessibleInterface* {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (!child || child->state().invisible)
                continue;
            if (child->role() == QAccessible::Button && child->text(QAccessible::Name) == caption)
                return child;
            if (QAccessibleInterface* found = find(child))
                return found;
        }
        return nullptr;
    };
    QAccessibleInterface* button = find(QAccessible::queryAccessibleInterface(window));
    if (!button || !button->actionInterface())
        return false;
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

} // namespace

TEST(VelumoHost, ScreenReaderPressesTheButtonsAndNothingOfItOutlivesTheLibrary)
{
    VelumoWorkFolder folder;
    {
        VelumoLibrary velumo;
        ASSERT_TRUE(velumo.Loaded()) << velumo.Error();
        ModalDriver driver;
        driver.On(QStringLiteral("frmVelumo"),
                  [](QWidget* w) { EXPECT_TRUE(PressThroughScreenReader(w, QStringLiteral("閉じる"))); })
            .On(
                QStringLiteral("frmConfirmRetry"),
                [](QWidget* w) { EXPECT_TRUE(PressThroughScreenReader(w, QStringLiteral("小計画面に戻る"))); },
                QStringLiteral("中止しました"));
        const PaymentResult result = velumo.Pay(1000, 0, false, "staff", "", 0);
        ExpectDriverDone(driver);
        EXPECT_TRUE(IsInitial(result));
        ASSERT_TRUE(velumo.Unload());
    }
    // Qt asks every factory it holds for each new accessible object: one the
    // library left behind would now be called in unmapped memory.
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("OK"), &window);
    window.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("OK"));
}

TEST(VelumoHost, RefusalsComeInTheirOrderAndReturnTheInitialRecord)
{
    struct Case {
        int32_t amount;
        const char* transNo;
        int32_t wallet;
        QString text;
    };
    const QString zero = QStringLiteral("金額が0円だと決済処理を行いません");
    const QString nineDigits = QStringLiteral("金額が9桁以上だと決済処理できません");
    const QString badNumber = QStringLiteral("取引番号が不正です");
    const QString disabled = QStringLiteral("指定の決済は現在ご利用いただけません。");
    const Case cases[] = {
        {0, "", 0, zero},
        {100000000, "", 0, nineDigits},
        {-100000000, "", 0, nineDigits},
        {-5000, "123456", 0, badNumber},
        {-5000, "A1234567", 0, badNumber},
        {1000, "", 7, disabled},
        // The amount is judged before the number, the number before the wallet.
        {0, "x", 7, zero},
        {-5000, "12", 7, badNumber},
        // A wallet outside the table is refused like a disabled one.
        {1000, "", -1, disabled},
        {1000, "", 21, disabled},
        {-5000, "", 1000, disabled},
        {0, "", 21, zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " amount " + std::to_string(c.amount));
        VelumoWorkFolder folder;
        VelumoLibrary velumo;
        ASSERT_TRUE(velumo.Loaded()) << velumo.Error();
        bool retryHidden = false;
        ModalDriver driver;
        driver.On(
            QStringLiteral("frmConfirmRetry"),
            [&](QWidget* w) {
                retryHidden = !ui::Child(w, QStringLiteral("plButton2"))->isVisible();
                ui::Click(w, QStringLiteral("plButton1"));
            },
            c.text);
        const PaymentResult result = velumo.Pay(c.amount, 0, false, "staff", c.transNo, c.wallet);
        ExpectDriverDone(driver);
        EXPECT_TRUE(retryHidden);
        EXPECT_TRUE(IsInitial(result));
        // Even a refused call leaves its banner and end line.
        const QStringList log = folder.LogMessages();
        ASSERT_GE(log.size(), 2);
        EXPECT_TRUE(log.front().startsWith(QStringLiteral("◆◇ Velumo (")));
        EXPECT_EQ(log.back(), QStringLiteral("◆◇ Velumo\u3000終了 ◇◆"));
        if ((c.wallet < 0 || c.wallet > 20) && c.text == disabled) {
            EXPECT_TRUE(log.contains(disabled + QStringLiteral("(ウォレット番号：%1)").arg(c.wallet)))
                << log.join(u'\n').toStdString();
        }
    }
}

TEST(VelumoHost, AmountsAndNumbersAtTheEdgesReachTheDialog)
{
    struct Case {
        int32_t amount;
        const char* transNo;
        bool demo;
    };
    const Case cases[] = {
        {99999999, "", false},          {-99999999, "", false},
        {-5000, "1234567", false},      {-5000, "12345678901234", false},
        {-5000, "1234567ABC", false},   {-5000, nullptr, false},
        {-5000, "not-a-number", true},  {1000, "ABC", false}, // a payment never tests the number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + " " + (c.transNo ? c.transNo : "(null)"));
        VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), c.demo ? QStringLiteral("yes") : QStringLiteral("NO")}});
        VelumoLibrary velumo;
        ASSERT_TRUE(velumo.Loaded()) << velumo.Error();
        ModalDriver driver;
        CloseFromStageOne(driver);
        const PaymentResult result = velumo.Pay(c.amount, 0, false, nullptr, c.transNo, 0);
        ExpectDriverDone(driver);
        EXPECT_TRUE(IsInitial(result));
    }
}

TEST(VelumoHost, DemoPaymentReturnsTheDemoRecordAndLogsTheCodeMasked)
{
    VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    VelumoLibrary velumo;
    ASSERT_TRUE(velumo.Loaded()) << velumo.Error();
    auto** live = static_cast<void**>(velumo.DataSymbol("_frmVelumo"));
    ASSERT_NE(live, nullptr);

    void* liveDuringCall = nullptr;
    QString caption;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget* w) {
        liveDuringCall = *live;
        caption = w->windowTitle();
        // A scanner types full-width characters at full speed, then Enter.
        ui::Type(QStringLiteral("ＡＢＣ１２３４５６７８９"));
        ui::Key(Qt::Key_Return);
    });
    const PaymentResult result = velumo.Pay(1234, 0, false, "staff", "", 0);
    ExpectDriverDone(driver);

    EXPECT_EQ(result.amount, 1234);
    EXPECT_EQ(result.recordId, -1);
    EXPECT_EQ(result.payKind, 8); // the demo kind of Alipay
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^DEMO\\d{14}$")).match(TransId(result)).hasMatch())
        << TransId(result).toStdString();
    EXPECT_EQ(caption, QStringLiteral("Alipay(U)"));
    EXPECT_EQ(liveDuringCall != nullptr, true);
    EXPECT_EQ(*live, nullptr);

    const QStringList log = folder.LogMessages();
    ASSERT_FALSE(log.isEmpty());
    // The library's own version, and none for a POS program that is not there.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^◆◇ Velumo \\(Alipay モード\\) 開始 ◇◆  Dll:\\d+\\.\\d+\\.\\d+ Mvpos:$"))
                    .match(log.front())
                    .hasMatch())
        << log.front().toStdString();
    // The code is logged as scanned, before its half-width conversion.
    EXPECT_TRUE(log.contains(QStringLiteral("ＡＢＣ１****６７８９")));
    EXPECT_FALSE(log.join('\n').contains(QStringLiteral("２３４５")));
    EXPECT_TRUE(log.contains(QStringLiteral("結果：成功(デモモード)")));
    EXPECT_TRUE(log.contains(QStringLiteral("決済が完了しました。")));
    EXPECT_EQ(log.back(), QStringLiteral("◆◇ Velumo\u3000終了 ◇◆"));
}

TEST(VelumoHost, TrainingRefundBySlipReturnsTheRefundRecord)
{
    VelumoWorkFolder folder;
    VelumoLibrary velumo;
    ASSERT_TRUE(velumo.Loaded()) << velumo.Error();
    ModalDriver driver;
    driver
        .On(QStringLiteral("frmVelumo"),
            [](QWidget* w) {
                // The refund layout: slip number first, then execute.
                ui::Type(QStringLiteral("12"), ui::Child(w, QStringLiteral("ned1")));
                ui::Key(Qt::Key_F10);
            });
    const PaymentResult result = velumo.Pay(-5000, 0, true, "", "12345678", 0);
    ExpectDriverDone(driver);
    EXPECT_EQ(result.amount, -5000);
    EXPECT_EQ(result.payKind, 8);
    EXPECT_EQ(result.recordId, -1);
    // A refund's record names the sale it gave back, never a demo id.
    EXPECT_EQ(TransId(result), QStringLiteral("12345678"));
}

TEST(VelumoHost, ServiceCheckWithoutAccountValuesTellsTheOperatorInAMessageBox)
{
    VelumoWorkFolder folder;
    folder.WriteRegistry(QStringLiteral("[SOFTWARE\\MORVANE\\MV]\nam=\"M0001\"\nap=\"secret\"\n"));
    VelumoLibrary velumo;
    ASSERT_TRUE(velumo.Loaded()) << velumo.Error();
    ModalDriver driver;
    driver.On(
        QStringLiteral("Notice"), [](QWidget* w) { ui::AnswerMessageBox(w, true); },
        QStringLiteral("決済情報が登録されておりません。\n基本設定より登録してください。"));
    velumo.ServiceCheck();
    ExpectDriverDone(driver);
    EXPECT_TRUE(folder.LogMessages().contains(
        QStringLiteral("決済情報が登録されておりません。\n基本設定より登録してください。")));
}

// 200 cycles in four runs of 50, each short enough for the sanitizer build's
// per-test time limit.
class LoadCallUnload : public ::testing::TestWithParam<int> {};

TEST_P(LoadCallUnload, LeavesNothingBehind)
{
    VelumoWorkFolder folder(AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    // Qt starts a few threads of its own the first time a window is shown;
    // they belong to the host and stay. Count from the second cycle on.
    int threadsBefore = 0;
    for (int cycle = 0; cycle < 50; ++cycle) {
        if (cycle == 1)
            threadsBefore = ThreadCount();
        SCOPED_TRACE(cycle);
        VelumoLibrary velumo;
        ASSERT_TRUE(velumo.Loaded()) << velumo.Error();
        ModalDriver driver;
        driver.On(QStringLiteral("frmVelumo"), [](QWidget*) {
            ui::Type(QStringLiteral("1234567890"));
            ui::Key(Qt::Key_Return);
        });
        const PaymentResult result = velumo.Pay(100 + cycle, 0, false, "staff", "", 0);
        ASSERT_TRUE(driver.Finished());
        ASSERT_EQ(result.amount, 100 + cycle);
        ASSERT_TRUE(QApplication::topLevelWidgets().isEmpty());
        ASSERT_TRUE(velumo.Unload()) << "the library stayed mapped after dlclose";
    }
    EXPECT_LE(ThreadCount(), threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(Runs, LoadCallUnload, ::testing::Range(0, 4));
