// The crypto payment path from the amount entry's "決済": the screen's early
// stops, the status worker's outcomes, cancelling, the countdown, the waiting
// dots and the end of the program, with the stand-in crypto library.
#include "CryptoFixture.h"
#include "QrScan.h"

#include <QDir>
#include <QTextBrowser>

namespace {

// The lines the status box shows when the screen stops early. EveryStatusLineFitsTheStatusBox
// measures these same constants, so changing a text here also changes what that test measures.
const QString kNotLoaded = QStringLiteral("DLLの読み込みに失敗しました。");
const QString kNoEntry = QStringLiteral("関数のアドレスの取得に失敗しました。");
const QString kQrFailed = QStringLiteral("QRコードの取得に失敗またはキャンセルしました。");
const QString kNotCompleted = QStringLiteral("決済が完了しませんでした");
// The popup expected when a cancelled payment's poll settles after a newer payment has taken the
// screen. The amount is the first payment's 1500, written with a thousands separator.
const QString kEarlierSettled = QStringLiteral("前の決済（1,500円）が完了しました。");

class CryptoPaymentTest : public CryptoFixture {
protected:
    // Lists the bitmaps written under the folder's bmp directory. The early-stop cases expect
    // none, and a shown code expects exactly one.
    QStringList BmpFiles() const
    {
        return QDir(File("bmp")).entryList({QStringLiteral("*.bmp")}, QDir::Files);
    }
    // Fires the screen's countdown once by invoking its timeout signal directly, so a test sets
    // the number of ticks itself instead of waiting on the one-second timer. The assertion fails
    // if the screen has no Timer1.
    void Tick()
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(Screen()->findChild<QTimer*>(QStringLiteral("Timer1")), "timeout"));
    }
    // Ends a payment left waiting: cancel, let the pause go, wait for the worker.
    void CancelAndEnd()
    {
        // Cancelling before the release means the worker leaves its pause already cancelled and
        // makes no further poll, as CancelWhileSleepingClosesAtOnceAndPollsNoMore checks call by
        // call.
        Click(Screen(), "btnCancel");
        sleep_->Release();
        ASSERT_TRUE(WaitForWorkerEnd());
    }
    int Dots()
    {
        // The expectation fails the test if the memo is not on its waiting line, since a dot count
        // taken from any other line would mean nothing.
        const QString memo = ScreenMemo();
        EXPECT_TRUE(memo.startsWith(QStringLiteral("決済待ち"))) << memo.toStdString();
        return static_cast<int>(memo.count(u'.'));
    }
};

TEST_F(CryptoPaymentTest, EarlyStopsLeaveTheScreenWithItsLineAndReleaseTheLibrary)
{
    // Each case is one way the screen stops before any worker starts. heldUntilClose says whether
    // the library stays mapped until the cancel click; it is false only when there is no library
    // file to load.
    struct Case {
        const char* what;
        const char* library; // nullptr: no library file
        QByteArray script;
        QString line;
        QStringList calls;
        bool heldUntilClose;
    };
    // These are the entries the library records as called before each stop. An entry that is
    // absent is never called, so the list ends just before it.
    const QStringList notice{QStringLiteral("ShowDllCCGetNotice")};
    const QStringList noticeAndQr{QStringLiteral("ShowDllCCGetNotice"), QStringLiteral("ShowDllCCGetQRCode")};
    const Case cases[] = {
        {"library missing", nullptr, "", kNotLoaded, {}, false},
        {"notice entry missing", FAKE_COINVANE_WITHOUT_NOTICE, "", kNoEntry, {}, true},
        {"QR entry missing", FAKE_COINVANE_WITHOUT_QRCODE, "", kNoEntry, notice, true},
        {"qrStatus -1", FAKE_COINVANE_LIBRARY, "qr -1 600 PAY-1 0.001 bitcoin:x\n", kQrFailed, noticeAndQr, true},
        {"empty payload", FAKE_COINVANE_LIBRARY, "qr 7 600 PAY-1 0.001 -\n", kQrFailed, noticeAndQr, true},
        {"empty payment id", FAKE_COINVANE_LIBRARY, "qr 7 600 - 0.001 bitcoin:x\n", kQrFailed, noticeAndQr, true},
        {"close entry missing", FAKE_COINVANE_WITHOUT_CLOSE, "", kNoEntry, noticeAndQr, true},
    };
    // The customer display is started too, so that Panel2 can be checked as hidden after each
    // stop.
    StartMenuWithDisplay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no library file and no call record, so it sees neither the
        // previous case's library nor its calls.
        QFile::remove(File("libCoinvane.so"));
        QFile::remove(File("coinvane.calls"));
        if (c.library)
            InstallCoinvane(c.library);
        // Cases that stop on a missing entry get an empty script, because they stop before any
        // scripted reply is read. In the other cases, "-" leaves a field empty, as the empty
        // payload and empty payment id cases show.
        Script(c.script);

        PayByCrypto(QStringLiteral("1500"));
        ASSERT_TRUE(Screen()->isVisible());
        // The memo must equal the case's line, so the early stop leaves that single line and
        // nothing else.
        EXPECT_EQ(ScreenMemo(), c.line);
        EXPECT_TRUE(LastStatusLineStartsInView());
        // After an early stop the button keeps its cancel caption. The final replies in
        // FinalRepliesEndThePaymentWithTheirLine turn it to the completed caption instead.
        EXPECT_EQ(CancelCaption(), QStringLiteral("キャンセル"));
        EXPECT_EQ(CallNames(), c.calls);
        // No code, no countdown, no worker; the display stays idle.
        EXPECT_TRUE(Screen()->QrPicture().isNull());
        EXPECT_TRUE(BmpFiles().isEmpty());
        EXPECT_FALSE(Screen()->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        EXPECT_EQ(Screen()->LiveWorkers(), 0);
        EXPECT_FALSE(Find<QWidget>(Display(), "Panel2")->isVisible());

        // Once loading has succeeded, the library stays mapped through the stop; only the close
        // done on the cancel click unmaps it.
        EXPECT_EQ(IsMapped(File("libCoinvane.so")), c.heldUntilClose);
        Click(Screen(), "btnCancel");
        EXPECT_FALSE(Screen()->isVisible());
        EXPECT_FALSE(IsMapped(File("libCoinvane.so")));
    }
}

// A customer must never be shown an earlier payment's code beside a new
// payment that failed to get its own.
TEST_F(CryptoPaymentTest, AFailedShowingClearsThePreviousPaymentsCode)
{
    InstallCoinvane();
    Script("poll 1 0 - - -\n");
    StartMenu();
    PayByCrypto(QStringLiteral("1500"));
    // The first payment reaches its first pause, so its code is on the screen before it is
    // cancelled.
    ASSERT_TRUE(WaitForPause(1));
    ASSERT_FALSE(Screen()->QrPicture().isNull());
    CancelAndEnd();

    // A qrStatus of -1 fails the second payment, just as in the early-stop cases.
    Script("qr -1 0 - - -\n");
    PayByCrypto(QStringLiteral("3000"));
    EXPECT_EQ(ScreenMemo(), kQrFailed);
    EXPECT_TRUE(Screen()->QrPicture().isNull());
    // The label's pixmap is checked as well as QrPicture, because the picture held by the screen
    // and the one it displays could be cleared separately.
    EXPECT_TRUE(Find<QLabel>(Screen(), "imgQrCode")->pixmap().isNull());
    // The btc and yen labels fall back to their bare prefixes rather than keeping the first
    // payment's figures.
    EXPECT_EQ(ScreenLabel("lblBtc"), QStringLiteral("BTC："));
    EXPECT_EQ(ScreenLabel("lblYen"), QStringLiteral("￥"));
    EXPECT_TRUE(Find<QTextBrowser>(Screen(), "WebBrowser1")->toPlainText().contains(QStringLiteral("注意事項")));
    EXPECT_FALSE(Screen()->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
}

TEST_F(CryptoPaymentTest, SettledAfterWaitingPollsIsRecordedPrintedAndAnnounced)
{
    // The qr line gives a 600-second limit, and the settled poll then returns the base amount, yen
    // and rate. Three waiting polls come before it.
    InstallCoinvane();
    Script("notice <html><body><p>注意事項</p></body></html>\n"
           "qr 7 600 PAY-1 0.00123 bitcoin:1ABC?amount=0.00123\n"
           "poll 1 0 - - -\npoll 1 0 - - -\npoll 1 0 - - -\n"
           "poll 0 0 0.00123 1500 12195121.95\n");
    StartMenuWithDisplay();
    PayByCrypto(QStringLiteral("1500"), QStringLiteral("山田"));

    // The payment on the screen and on the customer display, looked at before
    // any event is served (the countdown ticks by a real timer).
    EXPECT_FALSE(Entry()->isVisible());
    EXPECT_TRUE(Screen()->isVisible());
    EXPECT_EQ(ScreenLabel("lblYen"), QStringLiteral("1,500円"));
    EXPECT_EQ(ScreenLabel("lblBtc"), QStringLiteral("0.00123btc"));
    // The limit of 600 seconds is 10 minutes 0 seconds, which is the countdown's first text before
    // any tick.
    EXPECT_EQ(ScreenLabel("lblRemainsTime"), QStringLiteral("10分0秒以内に決済してください"));
    EXPECT_EQ(ScanQr(Screen()->QrPicture()).text(), "bitcoin:1ABC?amount=0.00123");
    // The bitmap's name carries the same clock time that appears in the row's date column below.
    EXPECT_EQ(BmpFiles(), QStringList{QStringLiteral("qr_20221124123456.bmp")});
    EXPECT_TRUE(Find<QWidget>(Display(), "Panel2")->isVisible());
    // The customer display shows the amount with its separator but without the screen's yen
    // suffix, and the btc figure without its unit.
    EXPECT_EQ(DisplayLabel("lblYen"), QStringLiteral("1,500"));
    EXPECT_EQ(DisplayLabel("lblBtc"), QStringLiteral("0.00123"));
    EXPECT_EQ(DisplayLabel("lblRemainsTime"), QStringLiteral("10分0秒以内に決済してください"));
    EXPECT_FALSE(Find<QLabel>(Display(), "imgQrCode")->pixmap().isNull());
    EXPECT_TRUE(Find<QPlainTextEdit>(Display(), "Memo1")->toPlainText().contains(QStringLiteral("注意事項")));

    // Each waiting reply leads to one pause. Nothing is recorded until the settled reply, so Rows
    // stays empty at every pause.
    for (int pause = 1; pause <= 3; ++pause) {
        ASSERT_TRUE(WaitForPause(pause));
        EXPECT_TRUE(ScreenMemo().startsWith(QStringLiteral("決済待ち")));
        EXPECT_TRUE(Rows().empty());
        sleep_->Release();
    }
    ASSERT_TRUE(WaitForWorkerEnd());

    const std::vector<StoredSettlement> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The payment id comes from the qr reply, and the base amount and rate come from the settled
    // poll. The staff name comes from PayByCrypto's second argument.
    EXPECT_EQ(rows[0].row, (SettlementRow{stBitcoin, QStringLiteral("2022/11/24 12:34:56"), QStringLiteral("PAY-1"),
                               QStringLiteral("1500"), QStringLiteral("0.00123"), QStringLiteral("12195121.95"), ssPaid,
                               QStringLiteral("山田"), QString(), false}));
    EXPECT_EQ(ReceiptFiles().size(), 1);
    EXPECT_EQ(ScreenMemo().split(u'\n').last(), QStringLiteral("決済完了"));
    EXPECT_FALSE(Screen()->isVisible());
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。"));
    EXPECT_TRUE(Find<QWidget>(Display(), "Panel3")->isVisible());
    EXPECT_EQ(DisplayLabel("lblMessage"), QStringLiteral("決済が完了しました"));
    // The worker pauses 2000 ms after each waiting reply. Three waiting replies give three pauses,
    // and the settled reply gives none.
    EXPECT_EQ(sleep_->Pauses(), (std::vector<int>{2000, 2000, 2000}));

    // The calls with their arguments: the screen's on the UI thread, the
    // worker's on one other thread, the close call last.
    const QString poll = QStringLiteral("ShowDllPayCheck reserved=0 yen=1500 qrStatus=7 paymentId=PAY-1 flag1=1 flag2=0");
    // The screen makes its own close call right after the QR call, before the worker's first poll.
    EXPECT_EQ(Calls(), (QStringList{QStringLiteral("ShowDllCCGetNotice reserved=0 language=ja-jp flag=0"),
                           QStringLiteral("ShowDllCCGetQRCode reserved=0 yen=1500 staff=山田 flag=0"),
                           QStringLiteral("ShowDllCloseFDManager"), poll, poll, poll, poll,
                           QStringLiteral("ShowDllCloseFDManager")}));
    // The first three calls come from the screen on the test thread, and all five later calls
    // share one other thread.
    const QStringList threads = CallThreads();
    ASSERT_EQ(threads.size(), 8);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(threads[i], ThisThread()) << i;
    EXPECT_NE(threads[3], ThisThread());
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(threads[i], threads[3]) << i;
    // The worker's close call unmaps the library, since the screen's earlier close left it mapped.
    EXPECT_FALSE(IsMapped(File("libCoinvane.so")));
}

// The money is taken even when the history file refuses the row: the cashier
// is told the amount and the payment id while the worker waits, and the
// customer still gets the receipt.
TEST_F(CryptoPaymentTest, SettledPaymentThatCannotBeRecordedIsToldToTheCashier)
{
    InstallCoinvane();
    Script("qr 7 600 PAY-9 0.001 bitcoin:test\npoll 0 0 0.004 6000 15000000\n");
    StartMenu();
    // Dropping the table makes the insert of the row fail, while the library still reports the
    // payment as settled.
    Store()->FDConn().Execute(QStringLiteral("drop table settlement"));
    MessageBoxAnswerer answerer;
    PayByCrypto(QStringLiteral("6000"));
    ASSERT_TRUE(WaitForWorkerEnd());

    // Exactly one message reaches the cashier, and it holds both the amount and the payment id
    // needed to record the payment by hand.
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("決済履歴に記録できませんでした")));
    EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("決済金額:6000")));
    EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("取引ID:PAY-9")));
    // The receipt is still printed, with a name carrying the same timestamp as the bitmap.
    EXPECT_EQ(ReceiptFiles(), QStringList{QStringLiteral("Receipt20221124123456.txt")});
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。"));
}

TEST_F(CryptoPaymentTest, FinalRepliesEndThePaymentWithTheirLine)
{
    // screenCloses is true only for the expiry reply. A status of 1 with a nonzero second field
    // ends the payment, although status 1 with 0 means waiting; for example "poll 1 3" gives the
    // completed-with-error line ending in [3].
    struct Case {
        QByteArray poll;
        QString line;
        QString displayMessage;
        bool screenCloses;
    };
    const Case cases[] = {
        {"poll 2 0 - - -", QStringLiteral("決済期限切れ"), QStringLiteral("QRコードの期限切れです"), true},
        {"poll 1 3 0.1 1500 1", QStringLiteral("決済完了（エラーあり）[3]"), kNotCompleted, false},
        {"poll 3 0 - - -", QStringLiteral("決済エラー[その他エラー]"), kNotCompleted, false},
        {"poll 4 0 - - -", QStringLiteral("決済エラー[支払確認ステータス数]"), kNotCompleted, false},
        {"poll 9 0 - - -", QStringLiteral("決済エラー[不明]"), kNotCompleted, false},
        {"poll -1 0 - - -", QStringLiteral("決済エラー[不明]"), kNotCompleted, false},
    };
    InstallCoinvane();
    StartMenuWithDisplay();
    // One library serves every case, and each case rescripts it before paying.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.poll.toStdString());
        Script(c.poll + "\n");
        PayByCrypto(QStringLiteral("1500"));
        ASSERT_TRUE(WaitForWorkerEnd());
        EXPECT_EQ(ScreenMemo(), c.line);
        // The scroll position is checked only when the screen is still open, because the expiry
        // case closes it.
        if (Screen()->isVisible()) {
            EXPECT_TRUE(LastStatusLineStartsInView());
        }
        EXPECT_EQ(DisplayLabel("lblMessage"), c.displayMessage);
        EXPECT_EQ(Screen()->isVisible(), !c.screenCloses);
        EXPECT_EQ(CancelCaption(), QStringLiteral("完了"));
        EXPECT_FALSE(PopupShown());
        EXPECT_FALSE(Screen()->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        // Closes the screen that stayed open, so the next case starts from a closed screen.
        if (Screen()->isVisible())
            Click(Screen(), "btnCancel");
    }
    // No final reply counts as settled, not even completed-with-error, so none records a row or
    // prints a receipt.
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(ReceiptFiles().isEmpty());
}

TEST_F(CryptoPaymentTest, MissingPollEntryEndsTheWorkerUnfinished)
{
    // The screen's calls succeed, but the worker finds no poll entry. It ends with kNoEntry and
    // still makes its close call.
    InstallCoinvane(FAKE_COINVANE_WITHOUT_PAYCHECK);
    StartMenuWithDisplay();
    PayByCrypto(QStringLiteral("1500"));
    ASSERT_TRUE(WaitForWorkerEnd());
    EXPECT_EQ(ScreenMemo(), kNoEntry);
    EXPECT_TRUE(Screen()->isVisible());
    EXPECT_EQ(CancelCaption(), QStringLiteral("完了"));
    EXPECT_EQ(DisplayLabel("lblMessage"), kNotCompleted);
    EXPECT_EQ(CallNames(), (QStringList{QStringLiteral("ShowDllCCGetNotice"), QStringLiteral("ShowDllCCGetQRCode"),
                               QStringLiteral("ShowDllCloseFDManager")}));
    EXPECT_FALSE(IsMapped(File("libCoinvane.so")));
}

TEST_F(CryptoPaymentTest, CancelWhileSleepingClosesAtOnceAndPollsNoMore)
{
    InstallCoinvane();
    // The settled line after the waiting reply must never be read, because the cancel stops the
    // worker before its next poll.
    Script("poll 1 0 - - -\npoll 0 0 0.001 1500 1\n");
    StartMenuWithDisplay();
    PayByCrypto(QStringLiteral("1500"));
    ASSERT_TRUE(WaitForPause(1));

    // Enter on the screen presses its focused cancel button.
    QWidget* focused = Screen()->focusWidget();
    ASSERT_EQ(focused, Find<QPushButton>(Screen(), "btnCancel"));
    Key(focused, Qt::Key_Return);
    EXPECT_FALSE(Screen()->isVisible());
    // The screen is hidden while its worker stays alive, held in its pause.
    EXPECT_EQ(Screen()->LiveWorkers(), 1);

    sleep_->Release();
    ASSERT_TRUE(WaitForWorkerEnd());
    // mid(2) skips the notice and QR calls. The single poll is the one made before the pause, and
    // no poll follows the cancel.
    EXPECT_EQ(CallNames().mid(2), (QStringList{QStringLiteral("ShowDllCloseFDManager"), QStringLiteral("ShowDllPayCheck"),
                                      QStringLiteral("ShowDllCloseFDManager")}));
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(DisplayLabel("lblMessage"), kNotCompleted);
    EXPECT_FALSE(PopupShown());
    EXPECT_FALSE(IsMapped(File("libCoinvane.so")));
}

TEST_F(CryptoPaymentTest, CancelDuringAPollStillRecordsWhatThatPollSettled)
{
    InstallCoinvane();
    // Gated holds this settled reply until OpenGate, so the cancel lands while the worker is still
    // inside its poll.
    Script("poll 0 0 0.002 3000 15000000" + Gated() + "\n");
    StartMenuWithDisplay();
    PayByCrypto(QStringLiteral("3000"));
    ASSERT_TRUE(WaitForPollUnderWay());

    Click(Screen(), "btnCancel");
    EXPECT_FALSE(Screen()->isVisible());
    OpenGate();
    ASSERT_TRUE(WaitForWorkerEnd());

    // The settlement that this poll returned is recorded and announced even though the screen was
    // cancelled during it.
    const std::vector<StoredSettlement> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row.yen, QStringLiteral("3000"));
    EXPECT_EQ(rows[0].row.base, QStringLiteral("0.002"));
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。"));
    EXPECT_EQ(DisplayLabel("lblMessage"), QStringLiteral("決済が完了しました"));
    EXPECT_EQ(CallNames().count(QStringLiteral("ShowDllPayCheck")), 1);
    EXPECT_EQ(CallNames().last(), QStringLiteral("ShowDllCloseFDManager"));
}

// Every line the status box can show fits it whole at the screen's font, the
// widest numbers included; the box keeps the last line in sight below the one
// before it.
TEST_F(CryptoPaymentTest, EveryStatusLineFitsTheStatusBox)
{
    InstallCoinvane();
    // A second field of 2147483647 gives the longest completed-with-error line a positive code can
    // produce.
    Script("poll 1 0 - - -\npoll 1 2147483647 - - -\n");
    StartMenu();
    // PassAll lets every pause pass without a release, so the worker runs straight from the
    // waiting reply to the final one.
    sleep_->PassAll();
    PayByCrypto(QStringLiteral("1500"));
    ASSERT_TRUE(WaitForWorkerEnd());
    // The waiting line's dots carry on from earlier payments.
    const QStringList memoLines = ScreenMemo().split(u'\n');
    // The final line is added below the waiting line rather than replacing it.
    ASSERT_EQ(memoLines.size(), 2);
    EXPECT_TRUE(memoLines[0].startsWith(QStringLiteral("決済待ち")));
    EXPECT_EQ(memoLines[1], QStringLiteral("決済完了（エラーあり）[2147483647]"));
    EXPECT_TRUE(LastStatusLineStartsInView());

    auto* memo = Find<QPlainTextEdit>(Screen(), "Memo1");
    const QFontMetrics metrics(memo->font());
    // The room is the viewport's width minus the document margin on both sides.
    const int room = memo->viewport()->width() - 2 * static_cast<int>(memo->document()->documentMargin());
    // The widest cases are five dots, the most the waiting line shows, and -2147483648, the
    // longest signed 32-bit number.
    const QString lines[] = {kNotLoaded, kNoEntry, kQrFailed, QStringLiteral("決済待ち....."),
        QStringLiteral("決済完了"), QStringLiteral("決済完了（エラーあり）[-2147483648]"), QStringLiteral("決済期限切れ"),
        QStringLiteral("決済エラー[その他エラー]"), QStringLiteral("決済エラー[支払確認ステータス数]"),
        QStringLiteral("決済エラー[不明]")};
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString() << " at " << memo->font().pixelSize() << "px";
}

TEST_F(CryptoPaymentTest, CountdownShowsMinutesAndSecondsAndClearsTheCodeAtZero)
{
    struct Case {
        QByteArray limit;
        int ticks;
        QString text;
    };
    // Each case gives a limit in seconds and a number of ticks. For example, 125 seconds is 2
    // minutes 5 seconds, and one tick makes it 2 minutes 4 seconds. A limit of 2 reaches zero
    // after two ticks, which shows the expiry text and clears the code.
    const Case cases[] = {
        {"600", 0, QStringLiteral("10分0秒以内に決済してください")},
        {"600", 1, QStringLiteral("9分59秒以内に決済してください")},
        {"125", 0, QStringLiteral("2分5秒以内に決済してください")},
        {"125", 1, QStringLiteral("2分4秒以内に決済してください")},
        {"2", 2, QStringLiteral("QRコードの期限が切れました。")},
    };
    InstallCoinvane();
    StartMenuWithDisplay();
    // The pause count runs on across cases, because WaitForPause is given the total number of
    // pauses reached since the start.
    int pauses = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit.toStdString() + " after " + std::to_string(c.ticks));
        Script("qr 7 " + c.limit + " PAY-1 0.001 bitcoin:test\npoll 1 0 - - -\n");
        PayByCrypto(QStringLiteral("1500"));
        // Looked at before any event is served, so that the screen's own
        // one-second timer cannot add a tick on a slow machine.
        for (int i = 0; i < c.ticks; ++i)
            Tick();
        EXPECT_EQ(ScreenLabel("lblRemainsTime"), c.text);
        const bool expired = c.text.startsWith(QStringLiteral("QR"));
        EXPECT_EQ(Screen()->QrPicture().isNull(), expired);
        EXPECT_EQ(Find<QLabel>(Screen(), "imgQrCode")->pixmap().isNull(), expired);
        // The worker reaches its pause whether or not the screen's countdown has expired.
        ASSERT_TRUE(WaitForPause(++pauses));
        if (expired) {
            // Only the screen gave up: the worker goes on asking.
            sleep_->Release();
            ASSERT_TRUE(WaitForPause(++pauses));
            EXPECT_TRUE(Screen()->isVisible());
        }
        // Each case's payment is cancelled and its worker ended before the next case pays.
        CancelAndEnd();
    }
}

TEST_F(CryptoPaymentTest, WaitingDotsCountToFiveAndCarryOnAcrossPayments)
{
    InstallCoinvane();
    Script("poll 1 0 - - -\n");
    StartMenu();
    PayByCrypto(QStringLiteral("1500"));
    ASSERT_TRUE(WaitForPause(1));
    // The starting count is not fixed, because the dots carry on from earlier payments.
    int previous = Dots();
    // The waiting line is rewritten in place, so the memo keeps a single line.
    EXPECT_EQ(ScreenMemo().split(u'\n').size(), 1);
    for (int pause = 2; pause <= 7; ++pause) {
        sleep_->Release();
        ASSERT_TRUE(WaitForPause(pause));
        const int dots = Dots();
        // The count steps through 0 to 5 and wraps, so after five dots the next line has none.
        EXPECT_EQ(dots, (previous + 1) % 6) << "pause " << pause;
        previous = dots;
    }
    CancelAndEnd();

    PayByCrypto(QStringLiteral("1500"));
    // The second payment's first pause is the eighth pause overall. Its dots continue from the
    // first payment's last count instead of restarting.
    ASSERT_TRUE(WaitForPause(8));
    EXPECT_EQ(Dots(), (previous + 1) % 6);
    CancelAndEnd();
}

TEST_F(CryptoPaymentTest, AFieldFilledToTheBrimIsReadToItsEndOnly)
{
    InstallCoinvane();
    // The reply holds 45 digits, but only the first 40 reach the label.
    const QByteArray btc(45, '9');
    Script("qr 7 600 PAY-1 " + btc + " bitcoin:test\npoll 2 0 - - -\n");
    StartMenu();
    PayByCrypto(QStringLiteral("1500"));
    EXPECT_EQ(ScreenLabel("lblBtc"), QString(40, u'9') + QStringLiteral("btc"));
    ASSERT_TRUE(WaitForWorkerEnd());
}

TEST_F(CryptoPaymentTest, NoticeIsLimitedRichTextThatLoadsNothing)
{
    InstallCoinvane();
    // A picture on the till that the notes name: it must stay unread.
    QImage secret(4, 4, QImage::Format_RGB32);
    secret.fill(Qt::red);
    ASSERT_TRUE(secret.save(File("secret.png")));
    const QByteArray url = QUrl::fromLocalFile(File("secret.png")).toEncoded();
    // The notice mixes an uppercase BODY tag, an image reference and a script element.
    Script("notice <html><BODY><p>注意事項</p><img src=\"" + url + "\"><script>alert(1)</script></BODY></html>\n"
           "poll 2 0 - - -\n");
    StartMenu();
    PayByCrypto(QStringLiteral("1500"));
    auto* browser = Find<QTextBrowser>(Screen(), "WebBrowser1");
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("注意事項")));
    // The notice is shown at an 11px font size.
    EXPECT_TRUE(browser->toHtml().contains(QStringLiteral("font-size:11px")));
    // Both checks are needed: the resource holds neither raw bytes nor a decoded image.
    const QVariant picture = browser->document()->resource(QTextDocument::ImageResource, QUrl(QString::fromUtf8(url)));
    EXPECT_TRUE(picture.toByteArray().isEmpty());
    EXPECT_TRUE(qvariant_cast<QImage>(picture).isNull());
    ASSERT_TRUE(WaitForWorkerEnd());
}

TEST_F(CryptoPaymentTest, AnEarlierPaymentSettlingLateDoesNotTakeOverTheScreen)
{
    InstallCoinvane();
    // The first payment's settled poll is gated, so it is still under way when the cancel and the
    // next payment arrive.
    Script("qr 7 600 PAY-1 0.001 bitcoin:one\npoll 0 0 0.001 1500 1" + Gated()
        + "\npoll 1 0 - - -\n");
    StartMenuWithDisplay();
    PayByCrypto(QStringLiteral("1500"));
    ASSERT_TRUE(WaitForPollUnderWay());
    Click(Screen(), "btnCancel");

    // The next payment is on screen while the first one's poll is still under way.
    Script("qr 7 600 PAY-2 0.002 bitcoin:two\npoll 0 0 0.001 1500 1" + Gated()
        + "\npoll 1 0 - - -\n");
    PayByCrypto(QStringLiteral("3000"));
    ASSERT_TRUE(WaitForPause(1));
    // The memo is taken now to show that the first payment's late settlement leaves it unchanged.
    const QString waiting = ScreenMemo();
    // The customer display shows the new payment, and keeps showing it.
    EXPECT_TRUE(Find<QWidget>(Display(), "Panel2")->isVisible());
    EXPECT_EQ(DisplayLabel("lblYen"), QStringLiteral("3,000"));
    EXPECT_FALSE(Display()->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    OpenGate();
    // Waits until only the second payment's worker remains, meaning the first one has finished
    // with its settlement.
    ASSERT_TRUE(WaitUntil([&] { return Screen()->LiveWorkers() == 1; }));

    const std::vector<StoredSettlement> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row.tracking, QStringLiteral("PAY-1"));
    // The popup names the earlier payment's amount instead of giving the plain completion text.
    EXPECT_EQ(PopupText(), kEarlierSettled);
    // The second payment's screen keeps its memo, caption and amount.
    EXPECT_TRUE(Screen()->isVisible());
    EXPECT_EQ(ScreenMemo(), waiting);
    EXPECT_EQ(CancelCaption(), QStringLiteral("キャンセル"));
    EXPECT_EQ(ScreenLabel("lblYen"), QStringLiteral("3,000円"));
    CancelAndEnd();
}

// The cancelled payment's worker is still in its poll when the next payment
// stops early: that payment's screen keeps its own failure, and the first
// payment's settlement is recorded and named as the earlier one.
TEST_F(CryptoPaymentTest, ACancelledPaymentSettlingLateDoesNotFinishANewOneThatStoppedEarly)
{
    InstallCoinvane();
    Script("qr 7 600 PAY-1 0.001 bitcoin:one\npoll 0 0 0.001 1500 1" + Gated() + "\n");
    StartMenuWithDisplay();
    PayByCrypto(QStringLiteral("1500"));
    ASSERT_TRUE(WaitForPollUnderWay());
    Click(Screen(), "btnCancel");

    Script("qr -1 0 - - -\n");
    PayByCrypto(QStringLiteral("3000"));
    // The second payment stops on a failed QR while the first worker is still in its gated poll.
    ASSERT_EQ(ScreenMemo(), kQrFailed);
    // The first payment's code is off the customer display with it.
    EXPECT_FALSE(Find<QWidget>(Display(), "Panel2")->isVisible());
    EXPECT_EQ(DisplayLabel("lblMessage"), kNotCompleted);
    OpenGate();
    ASSERT_TRUE(WaitForWorkerEnd());

    const std::vector<StoredSettlement> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row.tracking, QStringLiteral("PAY-1"));
    EXPECT_EQ(rows[0].row.yen, QStringLiteral("1500"));
    EXPECT_EQ(ReceiptFiles().size(), 1);
    EXPECT_TRUE(Screen()->isVisible());
    EXPECT_EQ(ScreenMemo(), kQrFailed);
    EXPECT_EQ(CancelCaption(), QStringLiteral("キャンセル"));
    EXPECT_EQ(PopupText(), kEarlierSettled);
    // The late settlement does not switch the customer display to the completed message for the
    // failed payment.
    EXPECT_NE(DisplayLabel("lblMessage"), QStringLiteral("決済が完了しました"));
    Click(Screen(), "btnCancel");
    // The second payment's screen closes on its own cancel, like any early stop.
    EXPECT_FALSE(Screen()->isVisible());
}

TEST_F(CryptoPaymentTest, ClosingTheProgramWaitsForTheWorkerAndKeepsItsSettlement)
{
    InstallCoinvane();
    Script("poll 0 0 0.004 6000 15000000" + Gated() + "\n");
    StartMenu();
    PayByCrypto(QStringLiteral("6000"));
    ASSERT_TRUE(WaitForPollUnderWay());

    // The gate is opened before the program is destroyed, so the worker's poll can return while
    // the close is waiting for it.
    OpenGate();
    program_.reset();

    EXPECT_EQ(CallNames().last(), QStringLiteral("ShowDllCloseFDManager"));
    EXPECT_FALSE(IsMapped(File("libCoinvane.so")));
    // A fresh store opened on the same folder shows that the row reached the file.
    Td_settlement store(folder_);
    const std::vector<StoredSettlement> rows = store.SelectHistory(0, QString());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row.yen, QStringLiteral("6000"));
}

// The library answers only after the program has stopped waiting for the
// worker: the worker left behind touches nothing of the closed program, and
// the payment it settled reaches the log with its amount and id.
TEST_F(CryptoPaymentTest, AWorkerLeftBehindAtCloseLogsWhatItSettledAndFreesItself)
{
    InstallCoinvane();
    Script("qr 7 600 PAY-77 0.004 bitcoin:test\npoll 0 0 0.004 6000 15000000" + Gated() + "\n");
    StartMenu();
    // A 50 ms wait lets the close give up while the poll is still held at the gate.
    Screen()->SetWorkerEndWait(std::chrono::milliseconds(50));
    PayByCrypto(QStringLiteral("6000"));
    ASSERT_TRUE(WaitForPollUnderWay());

    // The log captures warnings from this point on, including the ones raised after the program is
    // gone.
    WarningLog log;
    program_.reset();
    // The library stays mapped after the program is gone, because the worker left behind still
    // uses it.
    EXPECT_TRUE(IsMapped(File("libCoinvane.so")));
    OpenGate();

    // It releases the library as it frees itself.
    ASSERT_TRUE(WaitUntil([&] { return !IsMapped(File("libCoinvane.so")); }));
    const QString settled = log.Find(QStringLiteral("PAY-77"));
    EXPECT_TRUE(settled.contains(QStringLiteral("6000"))) << settled.toStdString();
    EXPECT_EQ(CallNames().last(), QStringLiteral("ShowDllCloseFDManager"));
    Td_settlement store(folder_);
    // The left-behind worker reports its settlement only through the log, and never writes to the
    // closed program's store.
    EXPECT_TRUE(store.SelectHistory(0, QString()).empty());
}

TEST_F(CryptoPaymentTest, ClosingTheProgramStopsAWaitingWorker)
{
    InstallCoinvane();
    Script("poll 1 0 - - -\n");
    StartMenu();
    PayByCrypto(QStringLiteral("1500"));
    ASSERT_TRUE(WaitForPause(1));
    // PassAll is set before the close, so the worker may poll any number of times before it is
    // stopped.
    sleep_->PassAll();
    program_.reset();
    // However many polls it got in before the stop, the close call is last.
    const QStringList names = CallNames();
    EXPECT_GE(names.count(QStringLiteral("ShowDllPayCheck")), 1);
    EXPECT_EQ(names.last(), QStringLiteral("ShowDllCloseFDManager"));
    EXPECT_FALSE(IsMapped(File("libCoinvane.so")));
}

} // namespace
