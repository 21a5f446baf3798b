// A refund from the history whose outcome the payment library could not
// learn: the development gateway takes the cancel and loses its answer (or
// loses it without acting). The cashier is told to check the gateway's
// records, and the row reads "返金未確認" until a refund of it is done, across
// restarts; "返金" on it asks first.
#include "HistoryFixture.h"

#include "fixtures/AlipayGateway.h"

#include "platform/Notice.h"

namespace {

const QString kUnknownPopup = QStringLiteral("返金の結果を確認できませんでした。管理画面で返金されたか確認してください。");
const QString kQuestion = QStringLiteral("この決済は返金済みの可能性があります。\n管理画面で返金されていないことを確認しましたか？");
const QString kCommunicationError = QStringLiteral("通信エラーが発生しました。");
const QString kAlreadyCancelled = QStringLiteral("EGWCNL0099");
const QDateTime kMinuteLater(QDate(2022, 11, 24), QTime(12, 35, 56));
const QDateTime kTwoMinutesLater(QDate(2022, 11, 24), QTime(12, 36, 56));

class UnknownRefundTest : public HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        WriteMenuSettings(false, true, false, true);
        ASSERT_TRUE(gateway_.Start()) << gateway_.sim.Output();
        InstallLibrary(TEST_BIN_DIR "/libVelumo.so", "libVelumo.so");
    }

    // The library's notice, left with its OK.
    static void LeaveNotice(ModalDriver& driver, const QString& text)
    {
        driver.On(QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); }, text);
    }

    // The question before a refund of a marked row, answered from the
    // keyboard: Enter on the button the focus rests on, or Tab on to "はい" first.
    static void Answer(ModalDriver& driver, bool yes)
    {
        driver.On(QString::fromLatin1(platform::Notice::kObjectName), [yes](QWidget*) {
            for (int tabs = 0; yes && tabs < 4; ++tabs) {
                auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
                if (focused && focused->text() == QStringLiteral("はい"))
                    break;
                ui::Key(Qt::Key_Tab);
            }
            ui::Key(Qt::Key_Return);
        }, kQuestion);
    }

    // "返金" on the first row, with the library's dialog confirmed by Enter
    // and what the driver was told to expect.
    void Refund(ModalDriver& driver)
    {
        ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(0));
        ASSERT_TRUE(driver.Finished()) << driver.Stuck().toStdString() << driver.Seen().join(" | ").toStdString();
        EXPECT_FALSE(IsMapped(File("libVelumo.so")));
        // The window system gives the screen back its focus once the dialogs have gone.
        QApplication::setActiveWindow(History());
    }

    size_t Cancels() { return gateway_.Requests("cancel").size(); }
    bool CancelledAtTheGateway()
    {
        const nlohmann::json state = gateway_.sim.State();
        return state["transactions"].size() == 1 && state["transactions"][0]["cancelled"] == true;
    }
    StoredSettlement Row1() { return Store()->SelectSettlement(1).value_or(StoredSettlement{}); }

    AlipayGateway gateway_;
};

} // namespace

TEST_F(UnknownRefundTest, RefundOfUnknownOutcomeIsMarkedUntilARefundIsDone)
{
    struct Case {
        const char* what;
        bool gatewayActs;
        // The second refund, after the cashier's yes: refused by the gateway
        // (the money went back with the first), or done.
        bool secondRefundDone;
    };
    const Case cases[] = {
        {"the gateway cancelled the sale", true, false},
        {"the gateway did nothing", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program_.reset();
        QFile::remove(File("settlement.db"));
        QFile::remove(File("settlement.refunds"));
        QDir(File("tmp")).removeRecursively();
        ASSERT_TRUE(gateway_.sim.Reset());
        SetClock(kThursday);
        StartMenu();
        const StoredSettlement paid = SellByAlipay(QStringLiteral("2480"));
        ASSERT_EQ(paid.seqNo, 1) << MemoText().toStdString();

        // The refund: the gateway's answer to the cancel never arrives.
        SetClock(kMinuteLater);
        ASSERT_TRUE(gateway_.sim.Script({{"step", "cancel"}, {"reply", "drop"}, {"act", c.gatewayActs}}));
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        {
            ModalDriver driver;
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ui::Key(Qt::Key_Return); });
            LeaveNotice(driver, kCommunicationError);
            ASSERT_NO_FATAL_FAILURE(Refund(driver));
        }
        EXPECT_EQ(Cancels(), 1u);
        EXPECT_EQ(CancelledAtTheGateway(), c.gatewayActs);
        EXPECT_EQ(HistoryPopupText(), kUnknownPopup);
        EXPECT_TRUE(HistoryPopupShown());
        // The history file says what it always said; the journal holds the mark.
        EXPECT_EQ(Row1(), paid);
        EXPECT_TRUE(ReadFile(File("settlement.refunds")).contains("\"kind\":\"refund_unknown\""));
        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未確認"));
        EXPECT_EQ(ReceiptFiles().size(), 1) << "no refund receipt";
        PressKey(Qt::Key_Return); // the popup's OK

        // After a restart the row still reads so, and "返金" asks first.
        program_.reset();
        StartMenu();
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未確認"));
        {
            ModalDriver driver;
            Answer(driver, false);
            ASSERT_NO_FATAL_FAILURE(Refund(driver));
            EXPECT_EQ(driver.Seen().size(), 1) << driver.Seen().join(" | ").toStdString();
        }
        EXPECT_EQ(Cancels(), 1u) << "いいえ does nothing";
        EXPECT_FALSE(HistoryPopupShown());
        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未確認"));
        EXPECT_EQ(Row1(), paid);

        // はい: the refund as usual.
        SetClock(kTwoMinutesLater);
        {
            ModalDriver driver;
            Answer(driver, true);
            driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ui::Key(Qt::Key_Return); });
            if (!c.secondRefundDone)
                LeaveNotice(driver, kAlreadyCancelled);
            ASSERT_NO_FATAL_FAILURE(Refund(driver));
        }
        EXPECT_EQ(Cancels(), 2u);
        EXPECT_TRUE(CancelledAtTheGateway());
        if (c.secondRefundDone) {
            EXPECT_EQ(HistoryPopupText(), QStringLiteral("返金処理が完了しました"));
            EXPECT_EQ(Row1().row.status, ssRefunded);
            EXPECT_EQ(Row1().row.remarks, QStringLiteral("返金日：2022/11/24 12:36:56"));
            EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金完了"));
            EXPECT_EQ(ReceiptFiles().size(), 2);
            // The mark has done its work: the next opening drops it.
            Click(History(), "Button2");
            ASSERT_NO_FATAL_FAILURE(OpenHistory());
            EXPECT_FALSE(QFile::exists(File("settlement.refunds")));
        } else {
            // Refused as done already: the cashier is told it failed, the row
            // stays marked, and it is still asked about.
            EXPECT_EQ(HistoryPopupText(), QStringLiteral("処理失敗orキャンセル"));
            EXPECT_EQ(Row1(), paid);
            EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未確認"));
            EXPECT_TRUE(RefundButton()->isEnabled());
        }
    }
}
