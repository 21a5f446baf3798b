// Which sale a refund cancels: the lookups by slip and by transaction number,
// and the refund dialog around them.
#include "gateway/GatewayTexts.h"
#include "ModalDriver.h"
#include "fixtures/PosDialogFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Message texts matched exactly against the dialogs shown and the log lines written.
const QString kInvalidSlip = QStringLiteral("伝票番号が不正です。\n入力し直してください。");
const QString kNotFound = QStringLiteral("対象の売上伝票が見つかりませんでした。");
const QString kSearchFailed = QStringLiteral("返金伝票検索でエラーが発生しました。");
// The same date that every row inserted in SetUp carries, so lookups by date find them.
const QDate kSlipDate(2024, 5, 1);

void ExpectDone(const ModalDriver& driver)
{
    // On failure, prints what the driver answered and what is still on screen, so a hung or
    // unexpected dialog can be told apart.
    EXPECT_TRUE(driver.Finished()) << "answered: " << driver.Seen().join(" | ").toStdString()
                                   << "\non screen: " << driver.Stuck().toStdString();
}

// Lets a test see the execute button pressed without starting a request.
struct ExecSpy {
    // Disconnects every receiver from clicked before the spy connects; doing it afterwards would
    // cut the spy off as well and count nothing.
    explicit ExecSpy(QPushButton* button) : button(button)
    {
        QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
        spy = std::make_unique<QSignalSpy>(button, &QPushButton::clicked);
    }
    int Presses() const { return int(spy->count()); }
    QPushButton* button;
    // Owned here, so the spy goes away together with this helper.
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

class RefundSlipLookupTest : public PosDialogTest {
protected:
    void SetUp() override
    {
        PosDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Slip 7 was settled twice (the newer settlement counts); slip 8 by
        // another wallet; slip 9 carries an id too short for a gateway id;
        // slip 10 has no journal row.
        const QString insert = QStringLiteral(
            "INSERT INTO settlement (terminalid, kameiteninfo, slipdate, slipno) VALUES ($1, $2, '2024-05-01', $3::integer)");
        // The second row for slip 7 is inserted later, and the lookup must return its id, 2222222,
        // not the first.
        Sql(insert, {QStringLiteral("Alipay"), QStringLiteral("1111111"), QStringLiteral("7")});
        Sql(insert, {QStringLiteral("Alipay"), QStringLiteral("2222222"), QStringLiteral("7")});
        Sql(insert, {QStringLiteral("PayPay"), QStringLiteral("3333333"), QStringLiteral("8")});
        Sql(insert, {QStringLiteral("Alipay"), QStringLiteral("12345"), QStringLiteral("9")});
        // The slip-10 row is booked under a demo terminal id and its id contains a quote, so a
        // lookup keyed by it must bind it and not splice it.
        Sql(insert, {QStringLiteral("Alipay(ﾃﾞﾓ)"), QStringLiteral("44'4444"), QStringLiteral("10")});
        // Sale amounts for slips 7, 8 and 9; slip 10 has none.
        Sql(QStringLiteral("INSERT INTO journal_denpyo VALUES ('2024-05-01', 7, 5000), ('2024-05-01', 8, 3000), "
                           "('2024-05-01', 9, 1000)"));
        // The training journal lists slip 7 at 4000 rather than 5000, so the training case meets a
        // difference between the sale and the refund.
        Sql(QStringLiteral("INSERT INTO journal_denpyo_tr VALUES ('2024-05-01', 7, 4000)"));
    }
};

TEST_F(RefundSlipLookupTest, SlipLookupFindsTheSaleToCancel)
{
    struct Case {
        const char* what;
        int wallet;
        bool training;
        QString slip;
        int32_t amount;
        QString notice;      // message box shown, or empty
        QString diffSale;    // sale amount the difference dialog shows, or empty when none opens
        QString diffRefund;  // refund amount it shows
        QString pressedWith; // the id to cancel when the request starts, or empty
        int32_t refunded = 0; // the amount the request starts with when it differs from the keyed one
    };
    // The first four slips are rejected as input before any lookup. Where the keyed refund equals
    // the journal amount (slip 7 at 5000, slip 8 at 3000), no difference dialog opens and execute
    // is pressed directly. Where they differ (training slip 7 at 4000 against 5000, and slips
    // without a journal row read as 0), the difference dialog opens.
    const Case cases[] = {
        {"slip 0", 0, false, QStringLiteral("0"), -5000, kInvalidSlip, {}, {}, {}},
        {"slip above 9999", 0, false, QStringLiteral("10000"), -5000, kInvalidSlip, {}, {}, {}},
        {"not a number", 0, false, QStringLiteral("7a"), -5000, kInvalidSlip, {}, {}, {}},
        {"a quote in the slip field", 0, false, QStringLiteral("7'"), -5000, kInvalidSlip, {}, {}, {}},
        {"newest of two settlements", 0, false, QStringLiteral("7"), -5000, {}, {}, {}, QStringLiteral("2222222")},
        {"sale of another wallet", 0, false, QStringLiteral("8"), -3000, kNotFound, {}, {}, {}},
        {"generic wallet sees every wallet", 15, false, QStringLiteral("8"), -3000, {}, {}, {},
         QStringLiteral("3333333")},
        {"stored id too short", 0, false, QStringLiteral("9"), -1000, kNotFound, {}, {}, {}},
        {"no journal row: the sale reads as 0", 0, false, QStringLiteral("10"), -1000, {}, QStringLiteral("¥0"),
         QStringLiteral("¥1,000"), QStringLiteral("44'4444")},
        // The whole sale is cancelled: its amount is what is given back.
        {"training reads its own journal", 0, true, QStringLiteral("7"), -5000, {}, QStringLiteral("¥4,000"),
         QStringLiteral("¥5,000"), QStringLiteral("2222222"), -4000},
        {"training is a demo: a short id passes", 0, true, QStringLiteral("9"), -1000, {}, QStringLiteral("¥0"),
         QStringLiteral("¥1,000"), QStringLiteral("12345")},
        {"no settlement on the slip", 0, false, QStringLiteral("11"), -1000, kNotFound, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument selects training, which reads journal_denpyo_tr and lets the short
        // id of slip 9 pass.
        PosDialog dlg(c.wallet, c.training);
        dlg.Prepare(c.amount);
        // The spy is attached before the search, so any press the search triggers is counted and
        // starts no request.
        ExecSpy exec(dlg->btnExec);
        dlg->dtp1->setDate(kSlipDate);
        dlg->ned1->setText(c.slip);

        ModalDriver driver;
        QString shownSale, shownRefund;
        // Only the dialogs the case expects get a handler.
        if (!c.notice.isEmpty())
            driver.On(
                QStringLiteral("Notice"), [](QWidget* w) { ui::AnswerMessageBox(w, true); }, c.notice);
        if (!c.diffSale.isEmpty())
            driver.On(QStringLiteral("frmConfirmDiff"), [&](QWidget* w) {
                shownSale = qobject_cast<QLineEdit*>(ui::Child(w, QStringLiteral("edt1")))->text();
                shownRefund = qobject_cast<QLineEdit*>(ui::Child(w, QStringLiteral("edt2")))->text();
                ui::Click(w, QStringLiteral("plButton2"));
            });
        // The lookup runs its dialogs modally and returns once the driver has answered them.
        dlg->SearchRefundSlip();

        ExpectDone(driver);
        EXPECT_EQ(shownSale, c.diffSale);
        EXPECT_EQ(shownRefund, c.diffRefund);
        // Execute is pressed exactly once when the case names an id to cancel, and never
        // otherwise.
        EXPECT_EQ(exec.Presses(), c.pressedWith.isEmpty() ? 0 : 1);
        if (!c.pressedWith.isEmpty()) {
            // After an accepted difference the amount becomes the negated sale amount, so the
            // training case leaves -4000; otherwise the keyed amount stays.
            EXPECT_EQ(dlg->Amount, c.refunded ? c.refunded : c.amount);
            // The id to cancel is passed to the request through the barcode field.
            EXPECT_EQ(dlg->edtBarcode->text(), c.pressedWith);
            EXPECT_EQ(dlg->RefundedSlipDate, QStringLiteral("2024-05-01"));
            EXPECT_EQ(dlg->RefundedSlipNo, c.slip);
        }
    }
}

TEST_F(RefundSlipLookupTest, TurningBackOrNoPasswordStartsNoRequest)
{
    // With the registry written this way, a password dialog follows an accepted difference.
    WriteRegistry(false);
    struct Case {
        const char* what;
        QString slip;
        bool acceptDifference;
        QString password; // typed into the password dialog; empty: the operator goes back
        bool pressed;
    };
    const Case cases[] = {
        {"back from the difference", QStringLiteral("7"), false, {}, false},
        {"back from the password", QStringLiteral("7"), true, {}, false},
        {"password typed", QStringLiteral("7"), true, QStringLiteral("1234"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PosDialog dlg;
        // Against slip 7's sale of 5000, a refund of 4999 always opens the difference dialog.
        dlg.Prepare(-4999);
        ExecSpy exec(dlg->btnExec);
        dlg->dtp1->setDate(kSlipDate);
        dlg->ned1->setText(c.slip);

        ModalDriver driver;
        driver.On(QStringLiteral("frmConfirmDiff"), [&](QWidget* w) {
            // plButton2 accepts the difference and plButton1 goes back.
            ui::Click(w, c.acceptDifference ? QStringLiteral("plButton2") : QStringLiteral("plButton1"));
        });
        if (c.acceptDifference)
            driver.On(QStringLiteral("frmNumInput"), [&](QWidget* w) {
                if (c.password.isEmpty()) {
                    // btn1 backs out without a password; btn2 confirms what was typed into
                    // NumEdit1.
                    ui::Click(w, QStringLiteral("btn1"));
                    return;
                }
                ui::Type(c.password, ui::Child(w, QStringLiteral("NumEdit1")));
                ui::Click(w, QStringLiteral("btn2"));
            });
        dlg->SearchRefundSlip();

        ExpectDone(driver);
        EXPECT_EQ(exec.Presses(), c.pressed ? 1 : 0);
        // The password is kept only when it was confirmed; backing out leaves it empty.
        EXPECT_EQ(dlg->RefundPassCode, c.password);
    }
}

TEST_F(RefundSlipLookupTest, DatabaseFailureIsToldAndTheHiddenCodeNeedsNoDatabase)
{
    UseDeadDatabase();
    PosDialog dlg;
    dlg.Prepare(-5000);
    ExecSpy exec(dlg->btnExec);
    dlg->dtp1->setDate(kSlipDate);
    dlg->ned1->setText(QStringLiteral("7"));

    ModalDriver driver;
    driver.On(
        QStringLiteral("Notice"), [](QWidget* w) { ui::AnswerMessageBox(w, true); },
        kSearchFailed + u'\n' + ContactText.toString());
    dlg->SearchRefundSlip();
    ExpectDone(driver);
    EXPECT_EQ(exec.Presses(), 0);
    EXPECT_TRUE(LogMessages().contains(kSearchFailed));

    // The code for recording without the gateway, in any letter case.
    dlg->ned1->setText(QStringLiteral("QuilVarStedox"));
    // The hidden code ticks chk1 without touching the database and without pressing execute.
    dlg->SearchRefundSlip();
    EXPECT_TRUE(dlg->chk1->isChecked());
    EXPECT_EQ(exec.Presses(), 0);
}

TEST_F(RefundSlipLookupTest, TransactionNumberFillsTheSlipAndTheAmount)
{
    struct Case {
        const char* what;
        int wallet;
        QString transNo;
        bool deadDatabase;
        bool found;
        QString slipNo;
        int32_t amount; // afterwards; the call passes -9999
    };
    // A found sale takes its negated journal amount. A sale without a journal row, like the quoted
    // id of slip 10, leaves the -9999 passed in. A sale not found changes nothing.
    const Case cases[] = {
        {"sale with a journal row", 0, QStringLiteral("2222222"), false, true, QStringLiteral("7"), -5000},
        {"a quote in the number; no journal row keeps the amount", 0, QStringLiteral("44'4444"), false, true,
         QStringLiteral("10"), -9999},
        {"sale of another wallet", 0, QStringLiteral("3333333"), false, false, {}, -9999},
        {"generic wallet sees every wallet", 15, QStringLiteral("3333333"), false, true, QStringLiteral("8"), -3000},
        {"unknown number", 0, QStringLiteral("9999999"), false, false, {}, -9999},
        {"database down", 0, QStringLiteral("2222222"), true, false, {}, -9999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set only on the last case, so the earlier cases still see the working database.
        if (c.deadDatabase)
            UseDeadDatabase();
        PosDialog dlg(c.wallet);
        dlg.Prepare(-9999, c.transNo);
        // The lookup's result decides the case; when it succeeds, the slip's date and number are
        // also filled into dtp1 and ned1.
        EXPECT_EQ(dlg->FindSlipByTransNo(c.transNo), c.found);
        EXPECT_EQ(dlg->Amount, c.amount);
        if (c.found) {
            EXPECT_EQ(dlg->dtp1->date(), kSlipDate);
            EXPECT_EQ(dlg->ned1->text(), c.slipNo);
        }
    }
}

TEST_F(RefundSlipLookupTest, UnknownHostNumberClosesTheDialogWithNothingSettled)
{
    PosDialog dlg;
    ModalDriver driver;
    // An unknown number ends in the retry dialog with the not-found text, and plButton1 there
    // closes without retrying.
    driver.On(
        QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); }, kNotFound);
    // Showing the dialog with the host's number looks that number up first, before anything is
    // entered.
    dlg.Show(-5000, QStringLiteral("9999999"));
    ExpectDone(driver);
    // Closing from the retry dialog reports nothing settled, not an empty record.
    EXPECT_EQ(dlg->PaymentResult.amount, PAYMENT_RESULT_NOT_SETTLED);
    EXPECT_TRUE(LogMessages().contains(kNotFound));
}

TEST_F(RefundSlipLookupTest, DemoRefundOnThePosHostBooksTheRefundedSlip)
{
    WriteAlverra({{QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    PosDialog dlg;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [&](QWidget*) {
        // The host's number found slip 7 and its amount.
        EXPECT_EQ(dlg->ned1->text(), QStringLiteral("7"));
        EXPECT_EQ(dlg->Amount, -5000);
        // F10 runs execute in the payment dialog, as in the other tests.
        ui::Key(Qt::Key_F10);
    });
    dlg.Show(-9999, QStringLiteral("2222222"));
    ExpectDone(driver);
    EXPECT_EQ(dlg->PaymentResult.amount, -5000);
    // The record names the sale given back; the row names it by its slip.
    EXPECT_EQ(QByteArray(dlg->PaymentResult.transId), QByteArray("2222222"));
    ASSERT_GE(dlg->PaymentResult.recordId, 1);
    const platform::PgResult row = Admin().Exec(
        QStringLiteral("SELECT cancel_slipdate, cancel_slipno, terminalid, kameiteninfo FROM settlement WHERE id = $1"),
        {platform::PgParam::Of(platform::PgType::Int8, QString::number(dlg->PaymentResult.recordId))});
    ASSERT_EQ(row.RowCount(), 1);
    EXPECT_EQ(row.Value(0, 0), QStringLiteral("2024-05-01"));
    EXPECT_EQ(row.Value(0, 1), QStringLiteral("7"));
    EXPECT_EQ(row.Value(0, 2), QStringLiteral("Alipay(ﾃﾞﾓ)"));
    // The row names the sale only by its slip; its kameiteninfo column stays empty.
    EXPECT_EQ(row.Value(0, 3), QString());
}

// The menu program hosts refunds of sales it took itself: no POS rows exist
// for them, so the number it passes is the transaction to cancel.
TEST_F(RefundSlipLookupTest, MenuHostedRefundNeedsNoPosDatabase)
{
    // Every source of POS data is unavailable, so the refund can only succeed if no lookup is
    // attempted.
    HostIsPos(false);
    UseDeadDatabase();
    WriteRegistry(false);
    WriteAlverra({{QStringLiteral("DemoMode"), QStringLiteral("YES")}});
    PosDialog dlg;
    ModalDriver driver;
    driver.On(QStringLiteral("frmVelumo"), [](QWidget*) { ui::Key(Qt::Key_F10); })
        .On(QStringLiteral("frmNumInput"), [](QWidget* w) {
            ui::Type(QStringLiteral("2468"), ui::Child(w, QStringLiteral("NumEdit1")));
            ui::Click(w, QStringLiteral("btn2"));
        });
    // The 14-digit number is not looked up and goes straight into the barcode field as the
    // transaction to cancel.
    dlg.Show(-1500, QStringLiteral("20240501123456"));
    ExpectDone(driver);
    EXPECT_EQ(dlg->edtBarcode->text(), QStringLiteral("20240501123456"));
    EXPECT_EQ(dlg->RefundPassCode, QStringLiteral("2468"));
    EXPECT_EQ(dlg->PaymentResult.amount, -1500);
    // No row is written on a host that is not the POS, yet the refund still settles for the full
    // amount.
    EXPECT_EQ(dlg->PaymentResult.recordId, PAYMENT_RESULT_NO_RECORD);
    const QStringList log = LogMessages();
    // Neither lookup message is logged, which shows that no search ran.
    EXPECT_FALSE(log.contains(kNotFound));
    EXPECT_FALSE(log.contains(kSearchFailed));
}
