// "もう一度決済" runs the payment dialog again, at most five times, each pass
// with the amount the operator left in the pass before.
#include "ModalDriver.h"
#include "dialog/Velumo.h"
#include "VelumoWorkFolder.h"

#include "shared/VelumoExports.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The error reply used in every pass. Its gateway-shaped code makes the retry dialog offer
// "もう一度決済" (plButton2), which each pass presses.
const QString kError = QStringLiteral(R"({"statusCode":"EGWRQT0001","statusMessage":"code"})");

// Amount and OriginalAmount as they stand when one pass's payment window appears.
struct PassSeen {
    int32_t amount;
    int32_t original;
};

} // namespace

TEST(RetryLoop, FiveAttemptsAtMostWithTheChangedAmount)
{
    VelumoWorkFolder folder;
    std::vector<PassSeen> passes;
    ModalDriver driver(30000);
    // Six pairs are registered while at most five passes may run. A sixth pass would record a
    // sixth entry and fail the size assertion.
    for (int pass = 0; pass < 6; ++pass) {
        // pass is captured by value, so each handler knows which pass it serves.
        driver.On(QStringLiteral("frmVelumo"), [&passes, pass](QWidget*) {
            passes.push_back({frmVelumo->Amount, frmVelumo->OriginalAmount});
            // Pass i therefore starts at 1000 − 100·i; for example the third pass (i = 2) sees
            // 800, while OriginalAmount stays 1000.
            frmVelumo->Amount -= 100; // the operator lowered the amount in this pass
            if (pass == 4)
                frmVelumo->PaymentResult.payKind = 99; // marks the fifth pass's record
            frmVelumo->OnGatewayResult(kError);
        });
        driver.On(QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton2")); });
    }
    // ShowDllVelumo runs every pass and returns one record.
    const PaymentResult result = ShowDllVelumo(1000, 0, false, "staff", "", 0);

    ASSERT_EQ(passes.size(), 5u);
    for (size_t i = 0; i < passes.size(); ++i) {
        EXPECT_EQ(passes[i].amount, 1000 - 100 * int32_t(i));
        EXPECT_EQ(passes[i].original, 1000);
    }
    EXPECT_EQ(result.amount, PAYMENT_RESULT_NOT_SETTLED);
    // 99 was written only in the fifth pass, so the returned record is that pass's record.
    EXPECT_EQ(result.payKind, 99);
    // The global dialog pointer must be null once ShowDllVelumo returns.
    EXPECT_EQ(frmVelumo, nullptr);
}

TEST(RetryLoop, AChangedAmountIsCheckedAgain)
{
    VelumoWorkFolder folder;
    ModalDriver driver;
    driver
        .On(QStringLiteral("frmVelumo"),
            [](QWidget*) {
                // Amount 0 is left for the next pass, which must refuse it with the zero-amount
                // notice instead of opening a payment.
                frmVelumo->Amount = 0;
                frmVelumo->OnGatewayResult(kError);
            })
        .On(QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton2")); })
        .On(
            QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton1")); },
            QStringLiteral("金額が0円だと決済処理を行いません"));
    const PaymentResult result = ShowDllVelumo(1000, 0, false, "staff", "", 0);
    EXPECT_TRUE(driver.Finished()) << driver.Stuck().toStdString();
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(result.amount, PAYMENT_RESULT_NOT_SETTLED);
}

TEST(RetryLoop, ASecondErrorInOnePassOffersNoFurtherAttempt)
{
    VelumoWorkFolder folder;
    bool offeredAgain = true;
    ModalDriver driver;
    driver
        .On(QStringLiteral("frmVelumo"),
            [](QWidget*) {
                // The first error; its "もう一度決済" is taken, then a second
                // error of the same dialog is shown before it closes.
                frmVelumo->ShowGatewayError(QStringLiteral("E1"), QStringLiteral("one"));
                // A second error in the same pass, after the first retry dialog's "もう一度決済" was
                // pressed.
                frmVelumo->ShowGatewayError(QStringLiteral("E2"), QStringLiteral("two"));
                frmVelumo->CloseDialog();
            })
        .On(QStringLiteral("frmConfirmRetry"), [](QWidget* w) { ui::Click(w, QStringLiteral("plButton2")); })
        .On(QStringLiteral("frmConfirmRetry"),
            [&](QWidget* w) {
                // Records whether the second retry dialog shows "もう一度決済"; the test expects it
                // hidden.
                offeredAgain = ui::Child(w, QStringLiteral("plButton2"))->isVisible();
                ui::Click(w, QStringLiteral("plButton1"));
            })
        .On(QStringLiteral("frmVelumo"), [](QWidget*) { frmVelumo->CloseDialog(); });
    ShowDllVelumo(1000, 0, false, "staff", "", 0);
    EXPECT_TRUE(driver.Finished()) << driver.Stuck().toStdString();
    EXPECT_FALSE(driver.TimedOut()) << driver.Seen().join(" | ").toStdString() << "\nstuck: " << driver.Stuck().toStdString();
    EXPECT_FALSE(offeredAgain);
}
