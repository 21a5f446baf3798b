// A refund from the history whose outcome the payment library could not
// learn: the development gateway takes the cancel and loses its answer (or
// loses it without acting). The cashier is told to check the gateway's
// records, and the row reads "返金未確認" until a refund of it is done, across
// restarts; "返金" on it asks what the management screen shows. And "返金"
// decides on what the journals hold when it is pressed, not when the list was
// filled: another menu on the same program folder (a process of its own) may
// have refunded or marked the row since, or do so while the question is open.
#include "HistoryFixture.h"

#include "fixtures/AlipayGateway.h"

#include "platform/Notice.h"

#include <QProcess>

#include <functional>

namespace {

const QString kUnknownPopup = QStringLiteral("返金の結果を確認できませんでした。管理画面で返金されたか確認してください。");
const QString kQuestion = QStringLiteral("この決済は返金済みの可能性があります。管理画面で返金の状況を確認してください。");
const QString kMarkedRefundFailed =
    QStringLiteral("返金できませんでした。既に返金されている可能性があります。管理画面で確認してください。");
const QString kRefundedMeanwhile = QStringLiteral("この決済は既に返金されています。");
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
    // keyboard: Tab from the default "戻る" on to the button and Enter, or
    // Esc when `button` is null. `meanwhile` runs first, while the question is open.
    static void Answer(ModalDriver& driver, const char* button, std::function<void()> meanwhile = {})
    {
        driver.On(QString::fromLatin1(platform::Notice::kObjectName), [button, meanwhile](QWidget*) {
            if (meanwhile)
                meanwhile();
            if (!button) {
                ui::Key(Qt::Key_Escape);
                return;
            }
            for (int tabs = 0; tabs < 4; ++tabs) {
                auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
                if (focused && focused->text() == QString::fromUtf8(button))
                    break;
                ui::Key(Qt::Key_Tab);
            }
            ui::Key(Qt::Key_Return);
        }, kQuestion);
    }

    // "返金" on a row, with the dialogs answered as the driver was told.
    void Refund(ModalDriver& driver, int row = 0)
    {
        ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(row));
        ASSERT_TRUE(driver.Finished()) << driver.Stuck().toStdString() << driver.Seen().join(" | ").toStdString();
        EXPECT_FALSE(IsMapped(File("libVelumo.so")));
        // The window system gives the screen back its focus once the dialogs have gone.
        QApplication::setActiveWindow(History());
    }

    // Another menu on the program folder, a process of its own, run to its end.
    void OtherMenu(const QStringList& arguments)
    {
        QProcess menu;
        menu.setProcessChannelMode(QProcess::MergedChannels);
        menu.start(QStringLiteral(SETTLEMENT_JOURNAL_DRIVER), QStringList{folder_} + arguments);
        ASSERT_TRUE(menu.waitForFinished(60000)) << "still running";
        EXPECT_EQ(menu.exitCode(), 0) << arguments.join(u' ').toStdString() << menu.readAll().toStdString();
    }

    // A fresh program folder and gateway.
    void ForgetEverything()
    {
        program_.reset();
        QFile::remove(File("settlement.db"));
        QFile::remove(File("settlement.refunds"));
        QDir(File("tmp")).removeRecursively();
        ASSERT_TRUE(gateway_.sim.Reset());
        SetClock(kThursday);
    }

    // What the program folder's journal holds of each kind.
    int JournalLines(const char* kind)
    {
        return static_cast<int>(ReadFile(File("settlement.refunds")).count(QByteArray("\"kind\":\"") + kind + '"'));
    }

    size_t Cancels() { return gateway_.Requests("cancel").size(); }
    bool CancelledAtTheGateway()
    {
        const nlohmann::json state = gateway_.sim.State();
        return state["transactions"].size() == 1 && state["transactions"][0]["cancelled"] == true;
    }
    StoredSettlement Row(qint64 seqNo) { return Store()->SelectSettlement(seqNo).value_or(StoredSettlement{}); }
    StoredSettlement Row1() { return Row(1); }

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
        ASSERT_NO_FATAL_FAILURE(ForgetEverything());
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
            Answer(driver, "戻る");
            ASSERT_NO_FATAL_FAILURE(Refund(driver));
            EXPECT_EQ(driver.Seen().size(), 1) << driver.Seen().join(" | ").toStdString();
        }
        EXPECT_EQ(Cancels(), 1u) << "戻る does nothing";
        EXPECT_FALSE(HistoryPopupShown());
        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未確認"));
        EXPECT_EQ(Row1(), paid);

        // 返金する: the refund as usual.
        SetClock(kTwoMinutesLater);
        {
            ModalDriver driver;
            Answer(driver, "返金する");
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
            // Refused as done already: the cashier is sent to the management
            // screen, the row stays marked, and it is still asked about.
            EXPECT_EQ(HistoryPopupText(), kMarkedRefundFailed);
            EXPECT_EQ(Row1(), paid);
            EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未確認"));
            EXPECT_EQ(JournalLines("refund_unknown"), 1);
            EXPECT_TRUE(RefundButton()->isEnabled());
        }
    }
}

// The history open on two Alipay rows; another menu then journals a settled
// refund of row 1 (its row could not be written there) and marks row 2 as a
// refund of unknown outcome. "返金" on row 1 tells the cashier and sends
// nothing; on row 2 it asks first. The list shows each row as it now is.
TEST_F(UnknownRefundTest, RefundDecidesOnWhatTheJournalsHoldWhenPressed)
{
    StartMenu();
    Seed({{stAlipay, "2022/11/24 10:00:00", "123456789012345678", "1500", ssPaid},
        {stAlipay, "2022/11/24 11:00:00", "123456789012345679", "2480", ssPaid}});
    ASSERT_NO_FATAL_FAILURE(OpenHistory());
    ASSERT_EQ(CellTexts(0)[2], QStringLiteral("決済完了"));
    ASSERT_EQ(CellTexts(1)[2], QStringLiteral("決済完了"));
    ASSERT_NO_FATAL_FAILURE(OtherMenu({QStringLiteral("refund"), QStringLiteral("1")}));
    ASSERT_NO_FATAL_FAILURE(OtherMenu({QStringLiteral("mark"), QStringLiteral("2")}));
    ASSERT_EQ(CellTexts(0)[2], QStringLiteral("決済完了")) << "the list as it was filled";

    {
        // A payment dialog that opened all the same is ended after a while,
        // and then fails the popup's check.
        MessageBoxAnswerer unexpected;
        ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(0));
        EXPECT_TRUE(unexpected.Texts().isEmpty()) << unexpected.Texts().join(u'|').toStdString();
    }
    EXPECT_EQ(HistoryPopupText(), kRefundedMeanwhile);
    EXPECT_TRUE(HistoryPopupShown());
    EXPECT_EQ(Cancels(), 0u);
    EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未記録"));
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_FALSE(RefundButton()->isEnabled());
    EXPECT_EQ(Row(1).row.status, ssPaid) << "the other menu's refund waits in its journal";
    EXPECT_EQ(JournalLines("refund"), 1);
    EXPECT_TRUE(ReceiptFiles().isEmpty());
    PressKey(Qt::Key_Return); // the popup's OK
    EXPECT_EQ(QApplication::focusWidget(), List());

    {
        ModalDriver driver;
        Answer(driver, "戻る");
        ASSERT_NO_FATAL_FAILURE(Refund(driver, 1));
        EXPECT_EQ(driver.Seen().size(), 1) << driver.Seen().join(" | ").toStdString();
    }
    EXPECT_EQ(Cancels(), 0u);
    EXPECT_EQ(CellTexts(1)[2], QStringLiteral("返金未確認"));
    EXPECT_EQ(Row(2).row.status, ssPaid);
    EXPECT_EQ(List()->currentRow(), 1);
    EXPECT_TRUE(RefundButton()->isEnabled());
}

// A journal change another menu is making at the very moment "返金" is
// pressed is waited for: the journals are read under their lock.
TEST_F(UnknownRefundTest, RefundWaitsForAJournalChangeInProgress)
{
    StartMenu();
    Seed({{stAlipay, "2022/11/24 10:00:00", "123456789012345678", "1500", ssPaid}});
    ASSERT_NO_FATAL_FAILURE(OpenHistory());

    QProcess other;
    other.start(QStringLiteral(SETTLEMENT_JOURNAL_DRIVER),
        {folder_, QStringLiteral("refund-slowly"), QStringLiteral("1"), QStringLiteral("500")});
    ASSERT_TRUE(other.waitForReadyRead(60000));
    ASSERT_EQ(other.readLine(), "locked\n");
    MessageBoxAnswerer unexpected;
    ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(0));
    EXPECT_EQ(HistoryPopupText(), kRefundedMeanwhile);
    EXPECT_EQ(Cancels(), 0u);
    EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未記録"));
    ASSERT_TRUE(other.waitForFinished(60000));
    EXPECT_EQ(other.exitCode(), 0);
}

// The question on a marked row, answered with what the management screen
// shows, from the keyboard. "返金済み" records the refund the gateway made as
// a refund records it (the history row, or the journal when the row cannot be
// written), sends nothing and prints the refund receipt; "返金する" refunds;
// "戻る" and Esc do nothing. Another menu may refund the row while the
// question is open: then nothing is recorded or sent a second time.
TEST_F(UnknownRefundTest, QuestionOnAMarkedRowIsAnsweredFromTheManagementScreen)
{
    struct Case {
        const char* what;
        const char* button; // null: Esc
        bool refundedMeanwhile;
        bool fileRefuses;
        // expected
        const char* popup; // null: none
        size_t cancels;
        const char* listed;
        const char* listedAfterRestart;
        int status;
        const char* remarks;
        int receipts; // the sale's included
        int marks;
        // The answer to this refund's cancel lost again (the gateway not acting).
        bool answerLostAgain = false;
    };
    const Case cases[] = {
        {"戻る, the default", "戻る", false, false, nullptr, 0, "返金未確認", "返金未確認", ssPaid, "", 1, 1},
        {"Esc", nullptr, false, false, nullptr, 0, "返金未確認", "返金未確認", ssPaid, "", 1, 1},
        {"返金済み", "返金済み", false, false, "返金済みとして記録しました", 0, "返金完了", "返金完了", ssRefunded,
            "管理画面で返金確認：2022/11/24 12:35:56", 2, 0},
        {"返金済み, the history file refusing the row", "返金済み", false, true, "返金済みとして記録しました", 0,
            "返金未記録", "返金未記録", ssPaid, "", 2, 1},
        {"返金する", "返金する", false, false, "返金処理が完了しました", 1, "返金完了", "返金完了", ssRefunded,
            "返金日：2022/11/24 12:35:56", 2, 0},
        // The other menu's journalled refund is written to the row at the next start.
        {"返金済み, refunded meanwhile by another menu", "返金済み", true, false, "この決済は既に返金されています。", 0,
            "返金未記録", "返金完了", ssPaid, "", 1, 1},
        {"返金する, refunded meanwhile by another menu", "返金する", true, false, "この決済は既に返金されています。", 0,
            "返金未記録", "返金完了", ssPaid, "", 1, 1},
        // However often the outcome is unknown, the row keeps one mark.
        {"返金する, its answer lost again", "返金する", false, false,
            "返金の結果を確認できませんでした。管理画面で返金されたか確認してください。", 1, "返金未確認", "返金未確認",
            ssPaid, "", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ForgetEverything());
        StartMenu();
        const StoredSettlement paid = SellByAlipay(QStringLiteral("2480"));
        ASSERT_EQ(paid.seqNo, 1) << MemoText().toStdString();
        ASSERT_NO_FATAL_FAILURE(OtherMenu({QStringLiteral("mark"), QStringLiteral("1")}));
        if (c.fileRefuses)
            Store()->FDConn().Execute(QStringLiteral(
                "create trigger history_read_only before update on settlement begin select raise(abort, 'read-only'); end"));
        SetClock(kMinuteLater);
        if (c.answerLostAgain) {
            ASSERT_TRUE(gateway_.sim.Script({{"step", "cancel"}, {"reply", "drop"}, {"act", false}}));
        }
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未確認"));

        {
            ModalDriver driver;
            Answer(driver, c.button, [&] {
                if (c.refundedMeanwhile)
                    OtherMenu({QStringLiteral("refund"), QStringLiteral("1")});
            });
            if (c.cancels > 0)
                driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ui::Key(Qt::Key_Return); });
            if (c.fileRefuses)
                driver.On(QString::fromLatin1(platform::Notice::kObjectName), [](QWidget*) { ui::Key(Qt::Key_Return); },
                    QStringLiteral("返金は完了しましたが、決済履歴を更新できませんでした。"));
            if (c.answerLostAgain)
                LeaveNotice(driver, kCommunicationError);
            ASSERT_NO_FATAL_FAILURE(Refund(driver));
            EXPECT_EQ(driver.Seen().size(),
                1 + (c.cancels > 0 ? 1 : 0) + (c.fileRefuses ? 1 : 0) + (c.answerLostAgain ? 1 : 0))
                << driver.Seen().join(" | ").toStdString();
        }
        EXPECT_EQ(Cancels(), c.cancels);
        EXPECT_EQ(HistoryPopupShown(), c.popup != nullptr);
        if (c.popup) {
            EXPECT_EQ(HistoryPopupText(), QString::fromUtf8(c.popup));
        }
        EXPECT_EQ(CellTexts(0)[2], QString::fromUtf8(c.listed));
        EXPECT_EQ(Row1().row.status, c.status);
        EXPECT_EQ(Row1().row.remarks, QString::fromUtf8(c.remarks));
        ASSERT_EQ(ReceiptFiles().size(), c.receipts);
        if (c.receipts > 1) {
            const QStringList lines = ReceiptLines("Receipt20221124123556.txt");
            ASSERT_GE(lines.size(), 5);
            EXPECT_TRUE(lines[3].endsWith(QStringLiteral("2480"))) << lines[3].toStdString();
            EXPECT_TRUE(lines[4].endsWith(QStringLiteral("返金"))) << lines[4].toStdString();
        }
        EXPECT_EQ(JournalLines("refund_unknown"), c.marks);
        // A refund is journalled once: by this menu when its file refused
        // the row, or by the other one.
        EXPECT_EQ(JournalLines("refund"), c.fileRefuses || c.refundedMeanwhile ? 1 : 0);

        // Still so after a restart; the refund of a refused row is written
        // once the file takes it, with its remark.
        program_.reset();
        StartMenu();
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        EXPECT_EQ(CellTexts(0)[2], QString::fromUtf8(c.listedAfterRestart));
        if (c.fileRefuses) {
            Store()->FDConn().Execute(QStringLiteral("drop trigger history_read_only"));
            Click(History(), "Button2");
            ASSERT_NO_FATAL_FAILURE(OpenHistory());
            EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金完了"));
            EXPECT_EQ(Row1().row.remarks, QStringLiteral("管理画面で返金確認：2022/11/24 12:35:56"));
            EXPECT_FALSE(QFile::exists(File("settlement.refunds")));
            EXPECT_EQ(ReceiptFiles().size(), c.receipts);
        }
        EXPECT_EQ(Cancels(), c.cancels);
    }
}

// A settled refund another menu journalled (its row could not be written
// there) is written into the row at this menu's next opening of the history,
// without a receipt of its own. A third menu may refund that row at the same
// moment, holding the history file from before this menu looks at the row
// until after: its refund stays as it made it, and the journalled one waits
// in the journal.
TEST_F(UnknownRefundTest, RefundJournalledByAnotherMenuIsWrittenAtTheNextOpening)
{
    const QString refundedByThirdMenu = QStringLiteral("返金日：2022/11/24 12:00:00");
    struct Case {
        const char* what;
        bool rowRefundedMeanwhile;
    };
    const Case cases[] = {{"the journalled refund alone", false}, {"the row refunded meanwhile by a third menu", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ForgetEverything());
        StartMenu();
        Seed({{stAlipay, "2022/11/24 10:00:00", "123456789012345678", "1500", ssPaid}});
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        ASSERT_EQ(CellTexts(0)[2], QStringLiteral("決済完了"));
        // Back to the main menu by the keyboard: Tab from the list to "戻る".
        PressKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Find<QPushButton>(History(), "Button2"));
        PressKey(Qt::Key_Return);
        ASSERT_FALSE(History()->isVisible());

        ASSERT_NO_FATAL_FAILURE(OtherMenu({QStringLiteral("refund"), QStringLiteral("1")}));
        const std::optional<JournalEntry> journalled = ParseJournalLine(ReadFile(File("settlement.refunds")).trimmed());
        ASSERT_TRUE(journalled);
        QProcess third;
        if (c.rowRefundedMeanwhile) {
            third.start(QStringLiteral(SETTLEMENT_JOURNAL_DRIVER), {folder_, QStringLiteral("refund-row-slowly"),
                QStringLiteral("1"), QStringLiteral("1000"), refundedByThirdMenu});
            ASSERT_TRUE(third.waitForReadyRead(60000));
            ASSERT_EQ(third.readLine(), "locked\n");
        }
        {
            MessageBoxAnswerer unexpected;
            ASSERT_NO_FATAL_FAILURE(OpenHistory());
            EXPECT_TRUE(unexpected.Texts().isEmpty()) << unexpected.Texts().join(u'|').toStdString();
        }
        if (c.rowRefundedMeanwhile) {
            ASSERT_TRUE(third.waitForFinished(60000));
            EXPECT_EQ(third.exitCode(), 0) << third.readAll().toStdString();
        }

        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金完了"));
        EXPECT_EQ(Row1().row.status, ssRefunded);
        EXPECT_EQ(Row1().row.remarks, c.rowRefundedMeanwhile ? refundedByThirdMenu : journalled->row.remarks);
        EXPECT_EQ(JournalLines("refund"), c.rowRefundedMeanwhile ? 1 : 0);
        EXPECT_TRUE(ReceiptFiles().isEmpty());
        PressKey(Qt::Key_Home);
        PressKey(Qt::Key_Down);
        EXPECT_EQ(List()->currentRow(), 0);
        EXPECT_FALSE(RefundButton()->isEnabled());
        EXPECT_EQ(Cancels(), 0u);
    }
}

// A mark outlives a history file replaced for a while (support trying a
// fresh one): while its row is missing, or another row has taken its number,
// starts and openings of the history keep it; with the file back, the row
// reads "返金未確認" again and "返金" asks first.
TEST_F(UnknownRefundTest, MarkOutlivesAHistoryFileReplacedForAWhile)
{
    struct Case {
        const char* what;
        bool numberTaken;
    };
    const Case cases[] = {{"no row of that number", false}, {"another row took its number", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ForgetEverything());
        StartMenu();
        Seed({{stAlipay, "2022/11/24 10:00:00", "123456789012345678", "1500", ssPaid}});
        ASSERT_NO_FATAL_FAILURE(OtherMenu({QStringLiteral("mark"), QStringLiteral("1")}));
        const QByteArray journal = ReadFile(File("settlement.refunds"));
        ASSERT_TRUE(journal.contains("\"kind\":\"refund_unknown\""));

        program_.reset();
        QFile::remove(File("settlement.db.kept"));
        ASSERT_TRUE(QFile::rename(File("settlement.db"), File("settlement.db.kept")));
        StartMenu();
        if (c.numberTaken)
            Seed({{stAlipay, "2022/11/24 13:00:00", "123456789012345699", "700", ssPaid}});
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        if (c.numberTaken) {
            EXPECT_EQ(CellTexts(0)[2], QStringLiteral("決済完了"));
        }
        EXPECT_EQ(ReadFile(File("settlement.refunds")), journal);

        program_.reset();
        ASSERT_TRUE(QFile::remove(File("settlement.db")));
        ASSERT_TRUE(QFile::rename(File("settlement.db.kept"), File("settlement.db")));
        StartMenu();
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未確認"));
        {
            ModalDriver driver;
            Answer(driver, "戻る");
            ASSERT_NO_FATAL_FAILURE(Refund(driver));
            EXPECT_EQ(driver.Seen().size(), 1) << driver.Seen().join(" | ").toStdString();
        }
        EXPECT_EQ(Cancels(), 0u);
        EXPECT_EQ(Row1().row.status, ssPaid);
    }
}
