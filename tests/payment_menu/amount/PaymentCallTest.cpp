// The amount entry's calls into the payment libraries, with the stand-in
// WeChat Pay library and a library file without entry points.
#include "fixtures/MenuFixture.h"

#include "platform/Text.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <vector>

namespace {

class PaymentCallTest : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        UseQuenwickStandIn();
        WriteMenuSettings(true, true, false, true);
    }
    // From the menu's button to "決済", as the cashier does it.
    void Pay(const char* menuButton, const QString& amountKeys, const QString& staff)
    {
        StartMenu();
        Click(Menu(), menuButton);
        ASSERT_TRUE(Entry()->isVisible());
        KeyAmount(amountKeys);
        Find<QLineEdit>(Entry(), "EditStaff")->setText(staff);
        Click(Entry(), "Button5");
    }

    std::vector<StoredSettlement> Rows() { return Store()->SelectHistory(0, QString()); }
};

TEST_F(PaymentCallTest, SettledWeChatPayBecomesARowAReceiptAndThePopup)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    ScriptQuenwick("settle 1500 42");
    Pay("BtnWechatpay", QStringLiteral("1500"), QStringLiteral("山田"));

    // The staff name reaches the library in code page 932.
    const QByteArray staffHex = platform::Text::ToCp932(QStringLiteral("山田")).toHex();
    EXPECT_EQ(staffHex, QByteArray("8e529363"));
    EXPECT_EQ(QuenwickCalls(), QStringList{QStringLiteral("amount=1500 display=0 training=0 staff=") + QString::fromLatin1(staffHex)});
    EXPECT_FALSE(IsMapped(File("libQuenwick.so")));

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row, (SettlementRow{stWeChatPay, QStringLiteral("2022/11/24 12:34:56"), QString(),
                               QStringLiteral("1500"), QString(), QString(), ssPaid, QStringLiteral("山田"), QString(), false}));
    EXPECT_EQ(ReceiptFiles(), QStringList{QStringLiteral("Receipt20221124123456.txt")});

    EXPECT_FALSE(Entry()->isVisible());
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。"));
    EXPECT_TRUE(MemoText().startsWith(QStringLiteral("処理成功\n決済金額:1500\nレコードID：42"))) << MemoText().toStdString();
}

TEST_F(PaymentCallTest, RefundAmountGoesNegativeAndIsRecordedAsReturned)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    ScriptQuenwick("settle -1500 -1");
    Pay("BtnWechatpay", QStringLiteral("-1500"), QString());

    EXPECT_EQ(QuenwickCalls(), QStringList{QStringLiteral("amount=-1500 display=0 training=0 staff=")});
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row.yen, QStringLiteral("-1500"));
    EXPECT_EQ(rows[0].row.status, ssPaid);
    // No record id from the library: the line has no record part.
    EXPECT_EQ(MemoText(), QStringLiteral("処理成功\n決済金額:-1500"));
}

// Nothing settled, whether the library says so or leaves the record as it
// found it: no row, no receipt, the entry stays open for another try.
TEST_F(PaymentCallTest, UnsettledResultWritesNothingAndKeepsTheEntry)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    for (const QByteArray& script : {QByteArray("cancel"), QByteArray("untouched")}) {
        SCOPED_TRACE(script.constData());
        ScriptQuenwick(script);
        Pay("BtnWechatpay", QStringLiteral("800"), QStringLiteral("O'Neil"));

        EXPECT_EQ(MemoText(), QStringLiteral("処理失敗orキャンセル"));
        EXPECT_TRUE(Rows().empty());
        EXPECT_TRUE(ReceiptFiles().isEmpty());
        EXPECT_TRUE(Entry()->isVisible());
        EXPECT_EQ(Entry()->KeyedDigits(), QStringLiteral("800"));
        EXPECT_FALSE(PopupShown());
        EXPECT_FALSE(IsMapped(File("libQuenwick.so")));
        program_.reset();
    }
}

struct LoadFailureCase {
    const char* menuButton;
    const char* libraryFile;
    bool install; // false: no file at all
    const char* message;
};

class LoadFailureTest : public PaymentCallTest, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailureTest, TellsTheCashierAndUnloads)
{
    const LoadFailureCase& c = GetParam();
    if (c.install)
        InstallLibrary(FAKE_NOENTRY_LIBRARY, c.libraryFile);
    Pay(c.menuButton, QStringLiteral("100"), QString());

    EXPECT_EQ(MemoText(), QString::fromUtf8(c.message));
    EXPECT_TRUE(Entry()->isVisible());
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(IsMapped(File(c.libraryFile)));
}

INSTANTIATE_TEST_SUITE_P(Libraries, LoadFailureTest,
    ::testing::Values(LoadFailureCase{"BtnWechatpay", "libQuenwick.so", false, "DLLの読み込みに失敗しました。"},
        LoadFailureCase{"BtnWechatpay", "libQuenwick.so", true, "関数のアドレスの取得に失敗しました。"},
        LoadFailureCase{"BtnAlipay", "libVelumo.so", false, "DLLの読み込みに失敗しました。"},
        LoadFailureCase{"BtnAlipay", "libVelumo.so", true, "関数のアドレスの取得に失敗しました。"}));

TEST_F(PaymentCallTest, ZeroAmountOnlyAsksForTheAmount)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    Pay("BtnWechatpay", QString(), QString());

    EXPECT_EQ(MemoText(), QStringLiteral("決済する金額を入力してください。"));
    EXPECT_TRUE(QuenwickCalls().isEmpty());
}

// The money is taken even when the history file refuses the row: the cashier
// is told the amount, and the customer still gets the receipt.
TEST_F(PaymentCallTest, SettledPaymentThatCannotBeRecordedIsToldToTheCashier)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    ScriptQuenwick("settle 3000 -1");
    StartMenu();
    Store()->FDConn().Execute(QStringLiteral("drop table settlement"));
    MessageBoxAnswerer answerer;
    Click(Menu(), "BtnWechatpay");
    KeyAmount(QStringLiteral("3000"));
    Click(Entry(), "Button5");

    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("決済履歴に記録できませんでした")));
    EXPECT_TRUE(answerer.Texts()[0].contains(QStringLiteral("決済金額:3000")));
    EXPECT_EQ(ReceiptFiles(), QStringList{QStringLiteral("Receipt20221124123456.txt")});
    EXPECT_FALSE(Entry()->isVisible());
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。"));
}

// The disk of the program folder full during a payment: neither the row nor
// the journal beside the history file can be written, so the payment waits
// in the journal in the till's state folder; the cashier is told it is kept.
// Once the disk has room again, the next opening of the history adds the row,
// once. A small tmpfs over the program folder plays the disk where this
// process may mount one; elsewhere the history file refuses inserts and a
// folder takes the journal's place beside it.
class FullDiskPaymentTest : public PaymentCallTest {
protected:
    void TearDown() override
    {
        program_.reset();
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
        PaymentCallTest::TearDown();
    }

    // A 1 MiB disk over the program folder, with what the folder held made
    // anew on it. False where mounting is not allowed.
    bool MountSmallDisk()
    {
        if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0)
            return false;
        mounted_ = true;
        EXPECT_TRUE(QFile::link(QStringLiteral(TEST_BIN_DIR "/fake_prentova"), File("Prentova")));
        WriteMenuSettings(true, true, false, true);
        return true;
    }

    // Fills the disk to its last byte.
    void FillDisk()
    {
        const int fd = ::open(QFile::encodeName(File("filler")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }

    bool mounted_ = false;
};

TEST_F(FullDiskPaymentTest, PaymentIsRecordedOnceTheDiskIsFreed)
{
    const bool smallDisk = MountSmallDisk();
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    ScriptQuenwick("settle 3000 -1");
    StartMenu();
    if (smallDisk) {
        ASSERT_NO_FATAL_FAILURE(FillDisk());
    } else {
        Store()->FDConn().Execute(QStringLiteral(
            "create trigger full before insert on settlement begin select raise(abort, 'database or disk is full'); end"));
        ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("settlement.refunds")));
    }

    MessageBoxAnswerer answerer;
    Click(Menu(), "BtnWechatpay");
    KeyAmount(QStringLiteral("3000"));
    Find<QLineEdit>(Entry(), "EditStaff")->setText(QStringLiteral("山田"));
    Click(Entry(), "Button5");

    ASSERT_EQ(answerer.Texts().size(), 1);
    const QString told = answerer.Texts()[0];
    EXPECT_TRUE(told.contains(QStringLiteral("決済履歴に記録できませんでした。\n記録は保留され"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("決済金額:3000\n取引ID:なし\n決済日時:2022/11/24 12:34:56"))) << told.toStdString();
    EXPECT_TRUE(PopupText().startsWith(QStringLiteral("決済が完了しました。"))) << PopupText().toStdString();
    if (smallDisk) {
        EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。\nレシートを印刷できませんでした。"));
    }
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(QFile::exists(Store()->JournalPaths()[1]));

    // Room again; the cashier opens the history.
    if (smallDisk) {
        ASSERT_TRUE(QFile::remove(File("filler")));
    } else {
        Store()->FDConn().Execute(QStringLiteral("drop trigger full"));
        ASSERT_TRUE(QDir(folder_).rmdir(QStringLiteral("settlement.refunds")));
    }
    const QStringList receipts = ReceiptFiles();
    Click(Menu(), "Button5");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row, (SettlementRow{stWeChatPay, QStringLiteral("2022/11/24 12:34:56"), QString(),
                               QStringLiteral("3000"), QString(), QString(), ssPaid, QStringLiteral("山田"), QString(), false}));
    EXPECT_FALSE(QFile::exists(Store()->JournalPaths()[1]));
    EXPECT_EQ(ReceiptFiles(), receipts) << "its receipt was printed with the payment";

    // And once only.
    program_.reset();
    StartMenu();
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(answerer.Texts().size(), 1);
}

// The library settles another amount than the one keyed (the cashier changed
// it in the library's own dialog): the row, the receipt and the success line
// hold the amount settled, not the keyed one.
TEST_F(PaymentCallTest, AmountSettledOtherThanKeyedIsWhatIsRecorded)
{
    InstallLibrary(FAKE_QUENWICK_LIBRARY, "libQuenwick.so");
    ScriptQuenwick("settle 1200 7");
    Pay("BtnWechatpay", QStringLiteral("1500"), QString());

    EXPECT_EQ(QuenwickCalls(), QStringList{QStringLiteral("amount=1500 display=0 training=0 staff=")});
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row.yen, QStringLiteral("1200"));
    const QStringList receipt = ReceiptLines("Receipt20221124123456.txt");
    ASSERT_GE(receipt.size(), 5);
    EXPECT_TRUE(receipt[3].endsWith(QStringLiteral(" 1200"))) << receipt[3].toStdString();
    EXPECT_TRUE(MemoText().startsWith(QStringLiteral("処理成功\n決済金額:1200\nレコードID：7"))) << MemoText().toStdString();
    EXPECT_EQ(PopupText(), QStringLiteral("決済が完了しました。"));
}

} // namespace
