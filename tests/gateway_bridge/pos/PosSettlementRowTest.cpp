// The settlement rows a settled payment or refund leaves in the POS database.
#include "fixtures/PosDialogFixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The fixture's text columns, and a site's numeric ones: both must take the rows.
enum class Layout { Text, Numeric };

// Lets gtest print the parameter as words in test names and failure messages instead of its raw
// bytes.
void PrintTo(Layout layout, std::ostream* os)
{
    *os << (layout == Layout::Text ? "text columns" : "numeric columns");
}

// One settlement row as read back; every column arrives as text whatever the Layout, and a missing
// row leaves all fields empty with stamped false.
struct RowValues {
    QString terminalId, transId, payKubun, settleKubun, reserve, cancelDate, cancelNo;
    bool stamped = false; // settledate and settletime set by the server
};

} // namespace

// Each test here runs twice, once per Layout, so both column layouts must accept the same rows.
class PosSettlementRowTest : public PosDialogTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override
    {
        PosDialogTest::SetUp();
        // Stops before changing the layout when the base setup skipped or failed, since there is
        // then no usable database to alter.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Only the numeric instance changes anything; the text layout is what the base fixture
        // already provides.
        if (GetParam() == Layout::Numeric)
            UseNumericLayout();
    }

    RowValues Row(int id)
    {
        // The id goes in as a bound Int8 parameter, and the eighth column is a boolean computed in
        // SQL, true only when both settledate and settletime are filled.
        const platform::PgResult r = Admin().Exec(
            QStringLiteral("SELECT terminalid, kameiteninfo, paykubun, settlekubun, reserve, cancel_slipdate, "
                           "cancel_slipno, settledate IS NOT NULL AND settletime IS NOT NULL FROM settlement "
                           "WHERE id = $1"),
            {platform::PgParam::Of(platform::PgType::Int8, QString::number(id))});
        // EXPECT rather than ASSERT because the helper must return a value; the empty RowValues it
        // then returns also fails the caller's stamped check.
        EXPECT_EQ(r.RowCount(), 1) << "row " << id;
        if (r.RowCount() != 1)
            return {};
        // PostgreSQL's text form of a true boolean is "t", so any other value reads as not
        // stamped.
        return {r.Value(0, 0), r.Value(0, 1), r.Value(0, 2), r.Value(0, 3), r.Value(0, 4),
                r.Value(0, 5), r.Value(0, 6), r.Value(0, 7) == u"t"};
    }
    // Counts every row in the table, so it sees rows left by all earlier cases of the same test.
    int RowCount() { return Scalar(QStringLiteral("SELECT count(*) FROM settlement")).toInt(); }
};

TEST_P(PosSettlementRowTest, GatewayRowsHoldTheReplyAsReceived)
{
    // wallet goes to the dialog's constructor, refund flips the amount's sign and the slip search
    // state, and payKind is what PaymentResult must report.
    struct Case {
        const char* what;
        bool demo;
        int wallet;
        bool refund;
        QString transId;
        QString reply;
        RowValues expected;
        int payKind;
    };
    // The quotes and the SQL-like memo must come back byte for byte in reserve, which holds only
    // if the reply is bound as a parameter rather than pasted into the statement.
    const QString payment = QStringLiteral(R"({"statusCode":"0","serviceId":"24","data":{"memo":"it's; DROP TABLE settlement"}})");
    const QString refund = QStringLiteral(R"({"statusCode":"0","statusMessage":"O'Brien's \"refund\""})");
    const QString demo = QStringLiteral(R"({"transId":"xxxxxxx","statusMessage":"","statusCode":"0"})");
    // The first case takes its payKubun "24" from the reply's serviceId; the other two replies
    // carry no serviceId and expect "14". The first transId also carries a quote.
    const Case cases[] = {
        {"payment booked under the wallet that lists the service", false, 0, false, QStringLiteral("2024'0501"),
         payment, {QStringLiteral("d払い"), QStringLiteral("2024'0501"), QStringLiteral("24"), QStringLiteral("1"),
                   payment, QString(), QString()}, 11},
        {"refund names the refunded slip", false, 0, true, QStringLiteral("7654321"), refund,
         {QStringLiteral("Alipay"), QStringLiteral("7654321"), QStringLiteral("14"), QStringLiteral("1"), refund,
          QStringLiteral("2024-05-01"), QStringLiteral("7")}, 7},
        {"demo of the generic wallet books the demo wallet", true, 15, false, QString(), demo,
         {QStringLiteral("PayPay(ﾃﾞﾓ)"), QString(), QStringLiteral("14"), QStringLiteral("1"), demo, QString(),
          QString()}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written on every pass, with no keys outside the demo case.
        WriteAlverra(c.demo ? AlipayKeys{{QStringLiteral("DemoMode"), QStringLiteral("YES")},
                                         {QStringLiteral("DemoSettlement"), QStringLiteral("3")}}
                            : AlipayKeys{});
        PosDialog dlg(c.wallet);
        // The sign of the prepared amount is what makes the dialog a refund: -5000 here, 5000 for
        // a payment.
        dlg.Prepare(c.refund ? -5000 : 5000);
        dlg->SlipSearchState = c.refund ? 0 : 2;
        // The refunded slip is set on every case, but only the refund case expects it in
        // cancel_slipdate and cancel_slipno; the other cases expect both columns empty.
        dlg->RefundedSlipDate = QStringLiteral("2024-05-01");
        dlg->RefundedSlipNo = QStringLiteral("7");
        dlg->transId = c.transId;
        // This call writes the row and fills PaymentResult; everything checked below comes from
        // it.
        dlg->OnGatewayResult(c.reply);

        // ASSERT ends the test here, because without a record id there is no row to read.
        ASSERT_GE(dlg->PaymentResult.recordId, 1);
        EXPECT_EQ(dlg->PaymentResult.amount, c.refund ? -5000 : 5000);
        EXPECT_EQ(dlg->PaymentResult.payKind, c.payKind);
        const RowValues row = Row(dlg->PaymentResult.recordId);
        EXPECT_EQ(row.terminalId, c.expected.terminalId);
        // The demo case sends no transId, and the row gets a generated id of DEMO followed by 14
        // digits, so it is matched by pattern and not by value.
        if (c.demo)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^DEMO\\d{14}$")).match(row.transId).hasMatch())
                << row.transId.toStdString();
        else
            EXPECT_EQ(row.transId, c.expected.transId);
        EXPECT_EQ(row.payKubun, c.expected.payKubun);
        EXPECT_EQ(row.settleKubun, c.expected.settleKubun);
        EXPECT_EQ(row.reserve, c.expected.reserve);
        EXPECT_EQ(row.cancelDate, c.expected.cancelDate);
        EXPECT_EQ(row.cancelNo, c.expected.cancelNo);
        EXPECT_TRUE(row.stamped);
    }
    // Each case adds exactly one row, so a count of 3 shows that no case wrote twice and none
    // wrote nothing.
    EXPECT_EQ(RowCount(), 3);
}

// A reply of plain text, not JSON, still writes a row with payKind 7, a fixed terminal id, the
// reply in reserve and no transaction id.
TEST_P(PosSettlementRowTest, NoCoordinationRowIsWrittenWhateverTheHost)
{
    for (const bool posHost : {true, false}) {
        SCOPED_TRACE(posHost ? "POS host" : "other host");
        // Unlike the JSON reply in the next test, this case writes a row even when the host is not
        // the POS.
        HostIsPos(posHost);
        PosDialog dlg;
        dlg.Prepare(-1200);
        dlg->OnGatewayResult(QStringLiteral("no coordination"));
        ASSERT_GE(dlg->PaymentResult.recordId, 1);
        EXPECT_EQ(dlg->PaymentResult.amount, -1200);
        EXPECT_EQ(dlg->PaymentResult.payKind, 7);
        const RowValues row = Row(dlg->PaymentResult.recordId);
        EXPECT_EQ(row.terminalId, QStringLiteral("Univa非連動"));
        EXPECT_EQ(row.reserve, QStringLiteral("no coordination"));
        EXPECT_EQ(row.settleKubun, QStringLiteral("1"));
        EXPECT_TRUE(row.transId.isEmpty());
        EXPECT_TRUE(row.stamped);
    }
}

// Without a row the payment still counts as settled, and the reply's data
// goes to the log so that the sale can be booked by hand.
TEST_P(PosSettlementRowTest, WithoutARowThePaymentStillSettlesAndTheDataIsLogged)
{
    // The three situations in which a settled payment leaves no row.
    enum class Why { OtherHost, CommunicationTest, DatabaseDown };
    const QString reply = QStringLiteral(R"({"statusCode":"0","serviceId":"14","data":{"orderId":"A'1","total":5000}})");
    // Counts the passes so far, because the log accumulates across all dialogs of this test.
    int dialogs = 0;
    for (const Why why : {Why::OtherHost, Why::CommunicationTest, Why::DatabaseDown}) {
        SCOPED_TRACE(int(why));
        ++dialogs;
        // The communication test and the dead database run on the POS host, where a row would
        // otherwise be written.
        HostIsPos(why != Why::OtherHost);
        // DatabaseDown is the last reason in the loop, so the dead database set here is not in
        // effect for the earlier passes.
        if (why == Why::DatabaseDown)
            UseDeadDatabase();
        // The third constructor argument is set only for the communication-test pass.
        PosDialog dlg(0, false, why == Why::CommunicationTest);
        dlg.Prepare(5000);
        dlg->SlipSearchState = 2;
        dlg->transId = QStringLiteral("1234567");
        dlg->OnGatewayResult(reply);
        // The record says no row was written, while the full amount still shows the payment as
        // settled.
        EXPECT_EQ(dlg->PaymentResult.recordId, PAYMENT_RESULT_NO_RECORD);
        EXPECT_EQ(dlg->PaymentResult.amount, 5000);
        const QStringList log = LogMessages();
        // The log is shared by the dialogs of this test: one more of each per dialog.
        EXPECT_EQ(log.count(QStringLiteral("レコードの追加に失敗しました。LOGに保存します")), dialogs);
        // The reply's data fields are logged as name, full-width colon, value, with the quote in
        // "A'1" kept as it is.
        EXPECT_EQ(log.count(QStringLiteral("orderId：A'1")), dialogs);
    }
    // None of the three passes left a row.
    EXPECT_EQ(RowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PosSettlementRowTest, ::testing::Values(Layout::Text, Layout::Numeric),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             // gtest needs identifier-like names for instances; these are the
                             // suffixes that appear in the test names.
                             return info.param == Layout::Text ? "TextColumns" : "NumericColumns";
                         });
