// Refunds from the history screen: through the stand-in WeChat Pay library,
// and an Alipay sale refunded through the real payment library against the
// development gateway, from the menu's own payment to the refunded row.
#include "HistoryFixture.h"

#include "fixtures/AlipayGateway.h"

#include "ModalDriver.h"
#include "Unprivileged.h"

#include "platform/SqliteDatabase.h"
#include "platform/Text.h"

#include <QFileDevice>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class HistoryRefundTest : public HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        UseQuenwickStandIn();
        WriteMenuSettings(true, true, false, true);
    }
    StoredSettlement Row(qint64 seqNo) { return Store()->SelectSettlement(seqNo).value_or(StoredSettlement{}); }

    // The history file refuses every change of a row, as a file another
    // program holds or a full disk would; or, with raise(ignore), takes the
    // statement and changes nothing.
    void RefuseUpdates(const char* how = "raise(abort, 'read-only')")
    {
        Store()->FDConn().Execute(QStringLiteral("create trigger history_read_only before update on settlement "
                                                 "begin select %1; end").arg(QLatin1String(how)));
    }
    void AllowUpdates() { Store()->FDConn().Execute(QStringLiteral("drop trigger history_read_only")); }

    // Two paid WeChat Pay rows; the first is refunded while the file refuses
    // to mark it, and the cashier is told. The answerer stays with the
    // caller: a row offered again by mistake must fail the test, not leave
    // its notice waiting for ever.
    void RefundTheFirstRowWhileTheFileRefusesUpdates(const MessageBoxAnswerer& answerer)
    {
        InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
        ScriptQuenwick("settle -800 -1");
        StartMenu();
        Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid},
            {stWeChatPay, "2022/11/24 10:05:00", "", "600", ssPaid}});
        RefuseUpdates();
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(0));
        ASSERT_EQ(answerer.Texts().size(), 1);
    }

    // A fresh start on the same program folder: no history file, no journal,
    // nothing in the state folder.
    void ForgetEverything()
    {
        program_.reset();
        for (const char* name : {"settlement.db", "settlement.refunds", "quenwick.calls"})
            QFile::remove(File(name));
        QDir(File("tmp")).removeRecursively();
        QDir(stateDir_.path() + QStringLiteral("/tazunadeck")).removeRecursively();
    }

    // The last notice that contains `text`; empty when none did.
    static QString NoticeWith(const MessageBoxAnswerer& answerer, const QString& text)
    {
        for (qsizetype i = answerer.Texts().size() - 1; i >= 0; --i)
            if (answerer.Texts()[i].contains(text))
                return answerer.Texts()[i];
        return QString();
    }

    // The gateway's cancel requests so far.
    static std::vector<nlohmann::json> Cancels(AlipayGateway& gateway) { return gateway.Requests("cancel"); }

    // The amount the payment dialog shows: the amount the library was given.
    static QString DialogAmount(QWidget* dialog)
    {
        auto* label = qobject_cast<QLabel*>(ui::Child(dialog, QStringLiteral("Label1")));
        return label ? label->text() : QString();
    }

    // A refund the library did not settle: the row stays paid and offered.
    void ExpectRowStillOffered(int listRow, qint64 seqNo)
    {
        EXPECT_EQ(HistoryPopupText(), QStringLiteral("処理失敗orキャンセル"));
        EXPECT_TRUE(HistoryPopupShown());
        EXPECT_EQ(Row(seqNo).row.status, ssPaid);
        EXPECT_EQ(CellTexts(listRow)[2], QStringLiteral("決済完了"));
        EXPECT_TRUE(RefundButton()->isEnabled());
        EXPECT_TRUE(ReceiptFiles().isEmpty());
    }
};

const QDateTime kMinuteLater = QDateTime(QDate(2022, 11, 24), QTime(12, 35, 56));

TEST_F(HistoryRefundTest, WeChatPayRefundSendsTheNegatedAmountAndMarksTheRow)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    ScriptQuenwick("settle -800 -1");
    StartMenu();
    Seed({{stAlipay, "2022/11/24 09:00:00", "1234567890", "1500", ssPaid},
        {stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid}});
    OpenHistory();

    RefundRowByKeyboard(1);

    EXPECT_EQ(QuenwickCalls(), QStringList{QStringLiteral("amount=-800 display=0 training=0 staff=")});
    EXPECT_FALSE(IsMapped(File("libQuenwick.so")));
    const StoredSettlement refunded = Row(2);
    EXPECT_EQ(refunded.row.status, ssRefunded);
    EXPECT_EQ(refunded.row.remarks, QStringLiteral("返金日：2022/11/24 12:34:56"));
    EXPECT_EQ(Row(1).row.status, ssPaid);

    EXPECT_TRUE(HistoryPopupShown());
    EXPECT_EQ(HistoryPopupText(), QStringLiteral("返金処理が完了しました"));
    // The list was searched again with the filters as they stood.
    ASSERT_EQ(List()->count(), 2);
    EXPECT_EQ(CellTexts(1)[2], QStringLiteral("返金完了"));
    EXPECT_FALSE(RefundButton()->isEnabled());

    ASSERT_EQ(ReceiptFiles(), QStringList{QStringLiteral("Receipt20221124123456.txt")});
    const QStringList lines = ReceiptLines("Receipt20221124123456.txt");
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("返金"))) << lines[4].toStdString();

    // Enter on the popup's OK closes it, and the keyboard carries on in the list.
    PressKey(Qt::Key_Return);
    EXPECT_FALSE(HistoryPopupShown());
    EXPECT_EQ(QApplication::focusWidget(), List());
}

// Nothing settled, whether the library says so or leaves the record as it
// found it, and libraries that do not load: the row stays paid and "返金"
// stays offered for another try.
TEST_F(HistoryRefundTest, RefundThatDoesNotSettleLeavesTheRowPaid)
{
    struct Case {
        const char* what;
        const char* libraryFile;
        const char* built; // null: no file at all
        QByteArray script;
        int rowToRefund;
        const char* popup;
    };
    const Case cases[] = {
        {"cancelled", "libQuenwick.so", FAKE_QUENWICK_LIBRARY, "cancel", 0, "処理失敗orキャンセル"},
        {"record left alone", "libQuenwick.so", FAKE_QUENWICK_LIBRARY, "untouched", 0, "処理失敗orキャンセル"},
        {"no WeChat Pay library", "libQuenwick.so", nullptr, "", 0, "DLLの読み込みに失敗しました。"},
        {"no WeChat Pay entry point", "libQuenwick.so", FAKE_NOENTRY_LIBRARY, "", 0, "関数のアドレスの取得に失敗しました。"},
        {"no payment library", "libVelumo.so", nullptr, "", 1, "DLLの読み込みに失敗しました。"},
        {"no payment entry point", "libVelumo.so", FAKE_NOENTRY_LIBRARY, "", 1, "関数のアドレスの取得に失敗しました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(File("libQuenwick.so"));
        QFile::remove(File("libVelumo.so"));
        QFile::remove(File("settlement.db"));
        if (c.built)
            InstallLibrary(c.built, c.libraryFile);
        if (!c.script.isEmpty())
            ScriptQuenwick(c.script);
        StartMenu();
        Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid},
            {stAlipay, "2022/11/24 11:00:00", "1234567890", "1500", ssPaid}});
        OpenHistory();

        RefundRowByKeyboard(c.rowToRefund);

        EXPECT_EQ(HistoryPopupText(), QString::fromUtf8(c.popup));
        EXPECT_TRUE(HistoryPopupShown());
        EXPECT_EQ(Row(c.rowToRefund + 1).row.status, ssPaid);
        EXPECT_EQ(CellTexts(c.rowToRefund)[2], QStringLiteral("決済完了"));
        EXPECT_TRUE(RefundButton()->isEnabled());
        EXPECT_TRUE(ReceiptFiles().isEmpty());
        EXPECT_FALSE(IsMapped(File(c.libraryFile)));
        program_.reset();
    }
}

// The customer has the money back but the row cannot be marked, whether the
// file refuses the change or takes it and changes nothing: the cashier is
// told what to note down, the receipt still prints, and the row is never
// offered again, also after the journal has been tried again.
TEST_F(HistoryRefundTest, RefundWhoseRowCannotBeMarkedIsToldAndNotOfferedAgain)
{
    const char* refusals[] = {"raise(abort, 'read-only')", "raise(ignore)"};
    for (const char* refusal : refusals) {
        SCOPED_TRACE(refusal);
        ForgetEverything();
        InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
        ScriptQuenwick("settle -800 -1");
        StartMenu();
        Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid}});
        RefuseUpdates(refusal);
        OpenHistory();

        MessageBoxAnswerer answerer;
        RefundRowByKeyboard(0);

        ASSERT_EQ(answerer.Texts().size(), 1);
        const QString told = answerer.Texts()[0];
        EXPECT_TRUE(told.contains(QStringLiteral("返金は完了しましたが、決済履歴を更新できませんでした。"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("この決済が再び返金の対象になることはありません。")));
        EXPECT_TRUE(told.contains(QStringLiteral("返金金額:800")));
        EXPECT_TRUE(told.contains(QStringLiteral("取引ID:なし")));
        EXPECT_EQ(HistoryPopupText(), QStringLiteral("返金処理が完了しました"));

        ASSERT_EQ(ReceiptFiles(), QStringList{QStringLiteral("Receipt20221124123456.txt")});
        const QStringList lines = ReceiptLines("Receipt20221124123456.txt");
        ASSERT_GE(lines.size(), 5);
        EXPECT_TRUE(lines[4].endsWith(QStringLiteral("返金"))) << lines[4].toStdString();

        // The row still holds paid, reads as waiting, and neither a click, a
        // new search nor a new opening (which tries the journal again) offers it.
        EXPECT_EQ(Row(1).row.status, ssPaid);
        ASSERT_EQ(List()->count(), 1);
        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未記録"));
        ClickRow(0);
        EXPECT_FALSE(RefundButton()->isEnabled());
        Click(History(), "Button1");
        ClickRow(0);
        EXPECT_FALSE(RefundButton()->isEnabled());
        RefundButton()->click();
        Click(History(), "Button2");
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未記録"));
        ClickRow(0);
        EXPECT_FALSE(RefundButton()->isEnabled());
        EXPECT_EQ(QuenwickCalls().size(), 1);
        EXPECT_TRUE(QFile::exists(File("settlement.refunds")));
    }
}

// An imported row with a high seq_no moves every later row beyond 32 bits.
// The refund marks the row refunded, and no row its number would be cut to.
TEST_F(HistoryRefundTest, RefundOfARowNumberedBeyond32BitsMarksThatRow)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    ScriptQuenwick("settle -800 -1");
    StartMenu();
    SeedRowsBeyond32Bits();
    OpenHistory();
    ASSERT_EQ(ListedSeqNos(), (std::vector<qint64>{1, 2, 4294967297, 4294967298}));

    RefundRowByKeyboard(3);

    EXPECT_EQ(QuenwickCalls(), QStringList{QStringLiteral("amount=-800 display=0 training=0 staff=")});
    EXPECT_EQ(Row(4294967298).row.status, ssRefunded);
    EXPECT_EQ(Row(4294967298).row.remarks, QStringLiteral("返金日：2022/11/24 12:34:56"));
    EXPECT_EQ(Row(2).row.status, ssPaid);
    EXPECT_TRUE(Row(2).row.remarks.isEmpty());
    EXPECT_EQ(Row(1).row.status, ssPaid);
    EXPECT_EQ(CellTexts(1)[2], QStringLiteral("決済完了"));
    EXPECT_EQ(CellTexts(3)[2], QStringLiteral("返金完了"));

    // The receipt is the refunded row's.
    const QStringList lines = ReceiptLines("Receipt20221124123456.txt");
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("WeChatPay"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("800"))) << lines[3].toStdString();

    // The refunded row is not offered again.
    PressKey(Qt::Key_Return); // the popup's OK
    ClickRow(3);
    EXPECT_FALSE(RefundButton()->isEnabled());
}

// A settled refund whose row cannot be written survives a restart: the row is
// not offered again, and it is marked refunded as soon as the file takes it,
// at the next start or opening of the screen, without a second receipt.
TEST_F(HistoryRefundTest, RefundWhoseRowCannotBeMarkedIsNotOfferedAfterARestart)
{
    MessageBoxAnswerer answerer;
    ASSERT_NO_FATAL_FAILURE(RefundTheFirstRowWhileTheFileRefusesUpdates(answerer));
    const QStringList receipts = ReceiptFiles();
    ASSERT_EQ(receipts.size(), 1);

    // Restarted with the file still refusing: the row reads as waiting and stays closed.
    program_.reset();
    SetClock(kMinuteLater);
    StartMenu();
    ASSERT_NO_FATAL_FAILURE(OpenHistory());
    EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未記録"));
    ClickRow(0);
    EXPECT_FALSE(RefundButton()->isEnabled());
    RefundButton()->click();
    ClickRow(1);
    EXPECT_TRUE(RefundButton()->isEnabled());
    EXPECT_EQ(QuenwickCalls().size(), 1);

    // The file takes writes again: the next opening of the screen writes the row.
    AllowUpdates();
    Click(History(), "Button2");
    OpenHistory();
    EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金完了"));
    EXPECT_EQ(Row(1).row.remarks, QStringLiteral("返金日：2022/11/24 12:34:56"));
    EXPECT_EQ(Row(2).row.status, ssPaid);
    EXPECT_EQ(ReceiptFiles(), receipts);
    EXPECT_FALSE(QFile::exists(File("settlement.refunds")));
    EXPECT_EQ(answerer.Texts().size(), 1);
}

// The same refund written by the next start, before the screen is opened.
TEST_F(HistoryRefundTest, JournalledRefundIsWrittenAtTheNextStart)
{
    MessageBoxAnswerer answerer;
    ASSERT_NO_FATAL_FAILURE(RefundTheFirstRowWhileTheFileRefusesUpdates(answerer));
    AllowUpdates();
    EXPECT_EQ(Row(1).row.status, ssPaid);

    program_.reset();
    StartMenu();
    EXPECT_EQ(Row(1).row.status, ssRefunded);
    EXPECT_EQ(Row(1).row.remarks, QStringLiteral("返金日：2022/11/24 12:34:56"));
    EXPECT_EQ(ReceiptFiles().size(), 1);
}

// Folders of the program and of the till's state made unwritable for the menu
// as a till's account meets them: without write permission, the menu working
// as "nobody" under root. Writable again when it ends.
class UnwritableFolders {
public:
    explicit UnwritableFolders(std::initializer_list<QString> folders) : folders_(folders)
    {
        for (const QString& folder : folders_)
            QFile::setPermissions(folder, kReadable);
    }
    ~UnwritableFolders()
    {
        for (const QString& folder : folders_)
            QFile::setPermissions(folder, kWritable);
    }

    static constexpr QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    static constexpr QFileDevice::Permissions kWritable = kReadable | QFileDevice::WriteOwner | QFileDevice::WriteGroup
        | QFileDevice::WriteOther;

private:
    QStringList folders_;
};

// A refund while the program folder cannot be written: neither the history
// file (it cannot make its rollback journal) nor the journal beside it take
// it. With the state folder writable the journal keeps it there, and after a
// restart the row reads as waiting and is not offered; once the folder is
// writable again the row is marked. With the state folder unwritable too, the
// cashier is told the refund is recorded nowhere and the row will be offered
// again after a restart, and so it is.
TEST_F(HistoryRefundTest, RefundWithTheProgramFolderUnwritable)
{
    struct Case {
        const char* what;
        bool stateWritable;
        const char* notice;
        const char* statusAfterRestart;
        bool offeredAfterRestart;
    };
    const Case cases[] = {
        {"state folder writable", true, "この決済が再び返金の対象になることはありません。", "返金未記録", false},
        {"neither writable", false, "どこにも記録できませんでした。\nプログラムを再起動すると、この決済は再び返金できる状態で表示されます。",
            "決済完了", true},
    };
    // The folders the menu works in, reachable for "nobody"; the state folder
    // as a till's own.
    QFile::setPermissions(folder_, UnwritableFolders::kReadable | QFileDevice::WriteOwner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetEverything();
        QFile::setPermissions(stateDir_.path(), c.stateWritable ? UnwritableFolders::kWritable : UnwritableFolders::kReadable);
        InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
        ScriptQuenwick("settle -800 -1");
        WriteFile("quenwick.calls", ""); // the stand-in's record, kept writable
        QFile::setPermissions(File("quenwick.calls"), UnwritableFolders::kWritable);
        StartMenu();
        // The history file is opened here, while the folder is writable, as at start.
        Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid}});

        MessageBoxAnswerer answerer;
        {
            UnwritableFolders unwritable{folder_};
            UnprivilegedScope nobody;
            if (!nobody.Bites())
                GTEST_SKIP() << "running as root, the test could not take the ids of nobody (no CAP_SETUID), "
                                "so no folder can be made unwritable for the menu";
            if (::access(QFile::encodeName(folder_).constData(), X_OK) != 0)
                GTEST_SKIP() << "the temporary folder " << folder_.toStdString() << " cannot be reached as nobody";
            ASSERT_NO_FATAL_FAILURE(OpenHistory());
            ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(0));
        }
        EXPECT_EQ(QuenwickCalls().size(), 1);
        const QString told = NoticeWith(answerer, QStringLiteral("返金金額:800"));
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.notice))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("取引ID:なし"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("決済日時:2022/11/24 10:00:00"))) << told.toStdString();
        // Nor could the receipt be written.
        EXPECT_EQ(HistoryPopupText(), QStringLiteral("返金処理が完了しました\nレシートを印刷できませんでした。"));
        EXPECT_FALSE(QFile::exists(File("settlement.refunds")));
        EXPECT_EQ(QFile::exists(Store()->JournalPaths()[1]), c.stateWritable);

        // Restarted with the program folder still unwritable.
        program_.reset();
        {
            UnwritableFolders unwritable{folder_};
            UnprivilegedScope nobody;
            StartMenu();
            ASSERT_NO_FATAL_FAILURE(OpenHistory());
            EXPECT_EQ(CellTexts(0)[2], QString::fromUtf8(c.statusAfterRestart));
            ClickRow(0);
            EXPECT_EQ(RefundButton()->isEnabled(), c.offeredAfterRestart);
            program_.reset();
        }
        if (!c.stateWritable)
            continue;
        // Writable again: the next start marks the row.
        StartMenu();
        EXPECT_EQ(Row(1).row.status, ssRefunded);
        EXPECT_EQ(Row(1).row.remarks, QStringLiteral("返金日：2022/11/24 12:34:56"));
        EXPECT_FALSE(QFile::exists(Store()->JournalPaths()[1]));
    }
    QFile::setPermissions(stateDir_.path(), UnwritableFolders::kWritable);
}

// A FIFO or a folder where the journal or its lock should be (someone else
// who can write the program folder): the one at the lock is refused as the
// one at the journal is. Left as it is, nothing waits on it, and a refund
// whose row cannot be written waits in the state folder's journal, so that
// the row is not offered again, also after a restart.
TEST_F(HistoryRefundTest, FifoOrFolderAtTheJournalOrItsLockIsRefused)
{
    struct Case {
        const char* what;
        const char* at;
        bool folder;
    };
    const Case cases[] = {
        {"a FIFO at the journal", "settlement.refunds", false},
        {"a folder at the journal", "settlement.refunds", true},
        {"a FIFO at its lock", "settlement.refunds.lock", false},
        {"a folder at its lock", "settlement.refunds.lock", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetEverything();
        for (const char* name : {"settlement.refunds", "settlement.refunds.lock"}) {
            QFile::remove(File(name));
            QDir().rmdir(File(name));
        }
        const QByteArray planted = QFile::encodeName(File(c.at));
        if (c.folder)
            ASSERT_EQ(::mkdir(planted.constData(), 0700), 0);
        else
            ASSERT_EQ(::mkfifo(planted.constData(), 0600), 0);
        InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
        ScriptQuenwick("settle -800 -1");
        StartMenu();
        Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid}});
        RefuseUpdates();
        MessageBoxAnswerer answerer;
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(0));

        EXPECT_TRUE(NoticeWith(answerer, QStringLiteral("返金金額:800"))
                        .contains(QStringLiteral("この決済が再び返金の対象になることはありません。")))
            << answerer.Texts().join(u'|').toStdString();
        EXPECT_TRUE(QFile::exists(Store()->JournalPaths()[1])) << "journalled in the state folder";
        struct stat info {};
        ASSERT_EQ(::lstat(planted.constData(), &info), 0);
        EXPECT_TRUE(c.folder ? S_ISDIR(info.st_mode) : S_ISFIFO(info.st_mode)) << "left as it is";
        if (c.folder) {
            EXPECT_TRUE(QDir(File(c.at)).isEmpty());
        }
        if (QByteArray(c.at).endsWith(".lock")) {
            EXPECT_FALSE(QFile::exists(File("settlement.refunds"))) << "nothing written under that lock";
        }

        program_.reset();
        StartMenu();
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未記録"));
        ClickRow(0);
        EXPECT_FALSE(RefundButton()->isEnabled());
        EXPECT_EQ(QuenwickCalls().size(), 1);
        program_.reset();
    }
}

// A refund journalled while the history file refused it, then the file
// replaced by a fresh one (as support does with a damaged file) and four new
// payments taken: the new row that took the refunded row's number is neither
// marked nor closed, and the refund stays in the journal, told at every
// opening of the history with its amount, id and day. An earlier version's
// line, which names the number only, does the same for a row settled after
// the refund it records.
TEST_F(HistoryRefundTest, JournalledRefundNeverReachesARowThatTookItsNumber)
{
    struct Case {
        const char* what;
        bool earlierLine;
        const char* shown;
    };
    const Case cases[] = {
        {"journalled by the menu", false, "返金金額:900\n取引ID:なし\n決済日時:2022/11/24 09:45:00\n返金日：2022/11/24 12:34:56"},
        {"an earlier version's line", true, "番号:4（金額と取引IDの記録なし）\n返金日：2022/11/24 12:34:56"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetEverything();
        MessageBoxAnswerer answerer;
        InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
        ScriptQuenwick("settle -900 -1");
        StartMenu();
        if (c.earlierLine) {
            WriteFile("settlement.refunds", "4\t返金日：2022/11/24 12:34:56\r\n");
        } else {
            Seed({{stWeChatPay, "2022/11/24 09:00:00", "", "100", ssPaid},
                {stWeChatPay, "2022/11/24 09:15:00", "", "200", ssPaid},
                {stWeChatPay, "2022/11/24 09:30:00", "", "300", ssPaid},
                {stWeChatPay, "2022/11/24 09:45:00", "", "900", ssPaid}});
            RefuseUpdates();
            ASSERT_NO_FATAL_FAILURE(OpenHistory());
            ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(3));
            ASSERT_EQ(answerer.Texts().size(), 1);
        }
        const QByteArray journal = ReadFile(File("settlement.refunds"));
        ASSERT_FALSE(journal.isEmpty());

        program_.reset();
        ASSERT_TRUE(QFile::remove(File("settlement.db")));
        StartMenu();
        Seed({{stWeChatPay, "2022/11/24 13:00:00", "", "11", ssPaid},
            {stWeChatPay, "2022/11/24 13:01:00", "", "22", ssPaid},
            {stWeChatPay, "2022/11/24 13:02:00", "", "33", ssPaid},
            {stWeChatPay, "2022/11/24 13:03:00", "", "44", ssPaid}});
        for (int opening = 1; opening <= 2; ++opening) {
            const qsizetype before = answerer.Texts().size();
            ASSERT_NO_FATAL_FAILURE(OpenHistory());
            ASSERT_EQ(answerer.Texts().size(), before + 1) << "told once at opening " << opening;
            const QString told = answerer.Texts().back();
            EXPECT_TRUE(told.contains(QStringLiteral("決済履歴に該当する決済が見つからない返金の記録があります。")));
            EXPECT_TRUE(told.contains(QString::fromUtf8(c.shown))) << told.toStdString();
            Click(History(), "Button2");
        }

        EXPECT_EQ(Row(4).row.status, ssPaid);
        EXPECT_TRUE(Row(4).row.remarks.isEmpty());
        EXPECT_EQ(ReadFile(File("settlement.refunds")), journal);
        ASSERT_NO_FATAL_FAILURE(OpenHistory());
        EXPECT_EQ(CellTexts(3)[2], QStringLiteral("決済完了"));
        ClickRow(3);
        EXPECT_TRUE(RefundButton()->isEnabled());
    }
}

// A journal grown large with refunds whose rows are not in the history: the
// notice at each opening lists the first ten and says how many more wait.
TEST_F(HistoryRefundTest, NoticeOfManyRefundsWithoutARowListsTen)
{
    QByteArray journal;
    for (int n = 1; n <= 25; ++n) {
        StoredSettlement gone;
        gone.seqNo = 1000 + n;
        gone.row.type = stWeChatPay;
        gone.row.date = QStringLiteral("2022/11/20 10:00:00");
        gone.row.yen = QString::number(n);
        journal += JournalLine(JournalEntry::Refund(gone, QStringLiteral("返金日：2022/11/21 10:00:00"))) + '\n';
    }
    WriteFile("settlement.refunds", journal);
    StartMenu();

    MessageBoxAnswerer answerer;
    ASSERT_NO_FATAL_FAILURE(OpenHistory());

    ASSERT_EQ(answerer.Texts().size(), 1);
    const QString told = answerer.Texts()[0];
    EXPECT_EQ(told.count(QStringLiteral("返金金額:")), 10) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("返金金額:1\n"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("返金金額:10\n"))) << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("\n\nほかに15件の返金の記録があります。"))) << told.toStdString();
    EXPECT_EQ(ReadFile(File("settlement.refunds")), journal);
}

// A journal larger than any could grow (another account's doing): the menu
// starts and the history opens as ever, the cashier is told once per run, a
// refund whose row cannot be marked waits in the state folder's journal, and
// the file stays as it was.
TEST_F(HistoryRefundTest, JournalLargerThanAnyIsToldOnceAndLeftAsItIs)
{
    const QByteArray huge(17 * 1024 * 1024, 'x');
    WriteFile("settlement.refunds", huge);
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    ScriptQuenwick("settle -800 -1");
    MessageBoxAnswerer answerer;
    StartMenu();
    Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid}});
    ASSERT_NO_FATAL_FAILURE(OpenHistory());
    const QString tooLarge = QStringLiteral("記録ファイルが大きすぎるため、読み込みませんでした。");
    EXPECT_TRUE(NoticeWith(answerer, tooLarge).contains(File("settlement.refunds"))) << answerer.Texts().join(u'|').toStdString();

    RefuseUpdates();
    ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(0));
    EXPECT_TRUE(NoticeWith(answerer, QStringLiteral("返金金額:800"))
                    .contains(QStringLiteral("この決済が再び返金の対象になることはありません。")));
    Click(History(), "Button2");
    ASSERT_NO_FATAL_FAILURE(OpenHistory());
    EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金未記録"));
    EXPECT_EQ(answerer.Texts().filter(tooLarge).size(), 1) << "told once";
    EXPECT_TRUE(ReadFile(File("settlement.refunds")) == huge);
    EXPECT_TRUE(QFile::exists(Store()->JournalPaths()[1]));
}

// A refund of a row numbered beyond 32 bits, journalled while the file
// refuses it: after a restart that row reads as waiting and is not offered,
// while the row its number would be cut to still is; once the file takes
// writes, that very row is marked and no other.
TEST_F(HistoryRefundTest, JournalledRefundOfARowNumberedBeyond32BitsReachesThatRow)
{
    MessageBoxAnswerer answerer;
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    ScriptQuenwick("settle -800 -1");
    StartMenu();
    SeedRowsBeyond32Bits();
    RefuseUpdates();
    ASSERT_NO_FATAL_FAILURE(OpenHistory());
    ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(3));
    ASSERT_EQ(answerer.Texts().size(), 1);

    program_.reset();
    StartMenu();
    ASSERT_NO_FATAL_FAILURE(OpenHistory());
    ASSERT_EQ(ListedSeqNos(), (std::vector<qint64>{1, 2, 4294967297, 4294967298}));
    EXPECT_EQ(CellTexts(3)[2], QStringLiteral("返金未記録"));
    ClickRow(3);
    EXPECT_FALSE(RefundButton()->isEnabled());
    EXPECT_EQ(CellTexts(1)[2], QStringLiteral("決済完了"));
    ClickRow(1);
    EXPECT_TRUE(RefundButton()->isEnabled());

    AllowUpdates();
    Click(History(), "Button2");
    ASSERT_NO_FATAL_FAILURE(OpenHistory());
    EXPECT_EQ(Row(4294967298).row.status, ssRefunded);
    EXPECT_EQ(Row(4294967298).row.remarks, QStringLiteral("返金日：2022/11/24 12:34:56"));
    EXPECT_EQ(Row(2).row.status, ssPaid);
    EXPECT_TRUE(Row(2).row.remarks.isEmpty());
    EXPECT_EQ(answerer.Texts().size(), 1);
}

// A receipt that cannot be written (a file lies where the folder "tmp"
// should be): the result popup says so under its money part, for a payment
// and for a refund.
TEST_F(HistoryRefundTest, ReceiptThatCannotBeWrittenIsTold)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    WriteFile("tmp", "a file where the folder should be");
    StartMenu();
    Click(Menu(), "BtnWechatpay");
    KeyAmount(QStringLiteral("800"));
    Click(Entry(), "Button5");
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。\nレシートを印刷できませんでした。"));
    ASSERT_EQ(Row(1).row.status, ssPaid);

    ScriptQuenwick("settle -800 -1");
    ASSERT_NO_FATAL_FAILURE(OpenHistory());
    ASSERT_NO_FATAL_FAILURE(RefundRowByKeyboard(0));
    EXPECT_EQ(HistoryPopupText(), QStringLiteral("返金処理が完了しました\nレシートを印刷できませんでした。"));
    EXPECT_EQ(Row(1).row.status, ssRefunded);
}

TEST_F(HistoryRefundTest, AlipaySaleIsRefundedAtTheDevelopmentGateway)
{
    AlipayGateway gateway;
    ASSERT_TRUE(gateway.Start()) << gateway.sim.Output();
    GatewaySimProcess& sim = gateway.sim;
    InstallLibrary(TEST_BIN_DIR "/libVelumo.so", "libVelumo.so");
    StartMenu();

    // The sale, taken by the menu itself.
    const StoredSettlement paid = SellByAlipay(QStringLiteral("2480"));
    ASSERT_EQ(paid.row.type, stAlipay) << MemoText().toStdString() << sim.Output();
    ASSERT_FALSE(paid.row.tracking.isEmpty());

    // A minute later, the refund from the history, confirmed with Enter.
    SetClock(kMinuteLater);
    OpenHistory();
    ModalDriver refund;
    QString shownAmount;
    refund.On(QStringLiteral("frmVelumo"), [&](QWidget* dialog) {
        shownAmount = DialogAmount(dialog);
        ui::Key(Qt::Key_Return);
    });
    RefundRowByKeyboard(0);
    ASSERT_TRUE(refund.Finished()) << refund.Stuck().toStdString();
    EXPECT_FALSE(IsMapped(File("libVelumo.so")));
    // The library was given the sale's amount negated.
    EXPECT_EQ(shownAmount, QStringLiteral("¥-2,480"));

    // The gateway cancelled that very sale.
    const nlohmann::json state = sim.State();
    ASSERT_EQ(state["transactions"].size(), 1u) << state.dump();
    EXPECT_EQ(state["transactions"][0]["transId"], paid.row.tracking.toStdString());
    EXPECT_EQ(state["transactions"][0]["cancelled"], true) << state.dump() << "\n" << sim.Log().dump();

    const StoredSettlement refunded = Row(1);
    EXPECT_EQ(refunded.row.status, ssRefunded);
    EXPECT_EQ(refunded.row.remarks, QStringLiteral("返金日：2022/11/24 12:35:56"));
    EXPECT_EQ(HistoryPopupText(), QStringLiteral("返金処理が完了しました"));
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金完了"));
    EXPECT_FALSE(RefundButton()->isEnabled());

    ASSERT_EQ(ReceiptFiles(),
        (QStringList{QStringLiteral("Receipt20221124123456.txt"), QStringLiteral("Receipt20221124123556.txt")}));
    const QStringList lines = ReceiptLines("Receipt20221124123556.txt");
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[2].endsWith(paid.row.tracking)) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("2480"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("返金"))) << lines[4].toStdString();
}

// A refund the library does not settle: the gateway refuses the cancel (it
// knows no such sale) and the cashier leaves the library's notice, or the
// cashier stops it in the library's dialog (F1) and nothing reaches the
// gateway. Either way the row stays paid and offered.
TEST_F(HistoryRefundTest, AlipayRefundRefusedOrStoppedLeavesTheRowPaid)
{
    AlipayGateway gateway;
    ASSERT_TRUE(gateway.Start()) << gateway.sim.Output();
    InstallLibrary(TEST_BIN_DIR "/libVelumo.so", "libVelumo.so");
    StartMenu();
    Seed({{stAlipay, "2022/11/24 10:00:00", "123456789012345678", "1500", ssPaid}});
    OpenHistory();

    struct Case {
        const char* what;
        Qt::Key key;
        const char* notice;
        size_t cancelsAfter;
    };
    const Case cases[] = {
        {"refused by the gateway", Qt::Key_Return, "EGWCNL0099", 1},
        {"stopped in the dialog", Qt::Key_F1, "中止しました", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen is active again once the library's dialog has gone.
        QApplication::setActiveWindow(History());
        if (HistoryPopupShown())
            PressKey(Qt::Key_Return); // the last try's OK
        ModalDriver refund;
        QString shownAmount;
        refund
            .On(QStringLiteral("frmVelumo"),
                [&](QWidget* dialog) {
                    shownAmount = DialogAmount(dialog);
                    ui::Key(c.key);
                })
            .On(
                QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); },
                QString::fromUtf8(c.notice));
        RefundRowByKeyboard(0);
        ASSERT_TRUE(refund.Finished()) << refund.Stuck().toStdString() << refund.Seen().join(" | ").toStdString();
        EXPECT_FALSE(IsMapped(File("libVelumo.so")));

        EXPECT_EQ(shownAmount, QStringLiteral("¥-1,500"));
        const auto cancels = Cancels(gateway);
        ASSERT_EQ(cancels.size(), c.cancelsAfter);
        EXPECT_NE(cancels[0].value("query", "").find("transId=123456789012345678&"), std::string::npos);
        ExpectRowStillOffered(0, 1);
    }
}

// The screen's training flag reaches both libraries: the stand-in records it,
// and the payment library runs a training refund as a demonstration that
// sends nothing to the gateway.
TEST_F(HistoryRefundTest, TrainingFlagReachesBothLibraries)
{
    AlipayGateway gateway;
    ASSERT_TRUE(gateway.Start()) << gateway.sim.Output();
    InstallLibrary(TEST_BIN_DIR "/libVelumo.so", "libVelumo.so");
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    StartMenu();
    Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid},
        {stAlipay, "2022/11/24 11:00:00", "123456789012345678", "1500", ssPaid}});
    History()->trainingMode = true;
    OpenHistory();

    RefundRowByKeyboard(0);
    EXPECT_EQ(QuenwickCalls(), QStringList{QStringLiteral("amount=-800 display=0 training=1 staff=")});
    PressKey(Qt::Key_Return); // the popup's OK
    SetClock(kMinuteLater); // a receipt of its own

    ModalDriver refund;
    bool demo = false;
    refund.On(QStringLiteral("frmVelumo"), [&](QWidget* dialog) {
        const QWidget* mark = ui::Child(dialog, QStringLiteral("BlinkLabel1"));
        demo = mark && mark->isVisible();
        ui::Key(Qt::Key_Return);
    });
    RefundRowByKeyboard(1);
    ASSERT_TRUE(refund.Finished()) << refund.Stuck().toStdString() << refund.Seen().join(" | ").toStdString();
    EXPECT_FALSE(refund.TimedOut()) << refund.Stuck().toStdString();
    EXPECT_TRUE(demo);
    EXPECT_TRUE(Cancels(gateway).empty());
}

// "返金" looks at the row again when pressed: a row refunded elsewhere since
// it was chosen (another program on the same file) reaches no library; the
// cashier is told and the list shows the row refunded.
TEST_F(HistoryRefundTest, RefundLooksAtTheRowAgainWhenPressed)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    StartMenu();
    Seed({{stWeChatPay, "2022/11/24 10:00:00", "", "800", ssPaid}});
    OpenHistory();
    ClickRow(0);
    ASSERT_TRUE(RefundButton()->isEnabled());

    platform::SqliteDatabase other;
    other.Open(Store()->DatabasePath());
    other.Execute(QStringLiteral("update settlement set status=2, remarks='返金日：2022/11/24 12:00:00' where seq_no=1"));

    QTest::mouseClick(RefundButton(), Qt::LeftButton);
    EXPECT_TRUE(QuenwickCalls().isEmpty());
    EXPECT_FALSE(RefundButton()->isEnabled());
    EXPECT_TRUE(HistoryPopupShown());
    EXPECT_EQ(HistoryPopupText(), QStringLiteral("この決済は既に返金されています。"));
    EXPECT_EQ(CellTexts(0)[2], QStringLiteral("返金完了"));
    EXPECT_TRUE(ReceiptFiles().isEmpty());
}

} // namespace
