// Pictures of the crypto screen and of the customer display's payment view
// for the documentation, rendered offscreen with the stand-in crypto library.
// Runs only when TAZUNADECK_SCREENSHOT_DIR names the folder to write them to.
#include "CryptoFixture.h"

namespace {

class CryptoScreenshotTest : public CryptoFixture {};

TEST_F(CryptoScreenshotTest, CryptoScreenAndCustomerDisplay)
{
    const QString target = qEnvironmentVariable("TAZUNADECK_SCREENSHOT_DIR");
    if (target.isEmpty())
        GTEST_SKIP() << "set TAZUNADECK_SCREENSHOT_DIR to write the pictures";
    InstallCoinvane();
    Script("notice <html><body><p><b>お支払いに関する注意事項</b></p><p>表示された数量を、QRコードのアドレスへ"
           "一度で送金してください。<br />手数料はお客様のご負担となります。<BR>期限を過ぎたQRコードでは"
           "お支払いいただけません。</p></body></html>\n"
           "qr 7 600 PAY-20221124-0001 0.00123 bitcoin:1BoatSLRHtKNngkdXEeobR76b53LETtpyT?amount=0.00123\n"
           "poll 1 0 - - -\n");
    StartMenuWithDisplay();
    Display()->showNormal();
    Display()->resize(Tf_4_1::kDesignWidth, Tf_4_1::kDesignHeight);
    PayByCrypto(QStringLiteral("1500"), QStringLiteral("山田"));
    ASSERT_TRUE(WaitForPause(1));

    QDir().mkpath(target);
    EXPECT_TRUE(Screen()->grab().save(QDir(target).filePath(QStringLiteral("crypto-screen.png"))));
    EXPECT_TRUE(Display()->grab().save(QDir(target).filePath(QStringLiteral("customer-display-payment.png"))));
    Click(Screen(), "btnCancel");
    sleep_->Release();
    ASSERT_TRUE(WaitForWorkerEnd());
}

} // namespace
