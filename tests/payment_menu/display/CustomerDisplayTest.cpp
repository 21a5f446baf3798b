// The customer display's views, countdown and scale, on the real form.
#include "app/DesignScaler.h"
#include "display/Tf_4_1.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a fresh, parentless display that is shown at once, because isVisible on its
// panels is only true once the top-level form itself is shown.
class CustomerDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display_ = std::make_unique<Tf_4_1>(nullptr);
        display_->show();
    }

    template <class T>
    T* Find(const char* name)
    {
        // A missing child fails the test with its object name but still returns null, so the
        // helpers below dereference it anyway.
        T* child = display_->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(const char* label) { return Find<QLabel>(label)->text(); }
    bool Shown(const char* panel) { return Find<QWidget>(panel)->isVisible(); }
    // A QR counts as shown only while the label holds a non-null pixmap; clearing the code means
    // leaving an empty pixmap.
    bool QrShown() { return !Find<QLabel>("imgQrCode")->pixmap().isNull(); }
    // One timer period, without waiting for it.
    void Tick(const char* timer) { ASSERT_TRUE(QMetaObject::invokeMethod(Find<QTimer>(timer), "timeout")); }

    // A 21x21 black image: it only has to be a non-null picture for ShowPayment to put into the
    // label.
    static QImage Qr()
    {
        QImage image(21, 21, QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    }

    std::unique_ptr<Tf_4_1> display_;
};

TEST(DisplayScaleTest, WholeStepsAndNeverZero)
{
    struct Case {
        int width, height;
        double scale;
    };
    // The expected values fit the smaller of the two ratios to 800x480, rounded down to a whole
    // number when at least 1: 1920x1080 gives 2.4 and 2.25, so 2; 1600x480 gives 1. Below 1 it
    // stays a fraction: 640x480 gives 0.8.
    for (const Case c : {Case{800, 480, 1}, Case{1920, 1080, 2}, Case{1280, 1024, 1}, Case{1600, 480, 1},
             Case{3840, 2160, 4}, Case{640, 480, 0.8}, Case{1024, 240, 0.5}}) {
        EXPECT_DOUBLE_EQ(DisplayScale(c.width, c.height, 800, 480), c.scale) << c.width << "x" << c.height;
    }
}

TEST_F(CustomerDisplayTest, SmallScreenStillShowsTheWholeLayout)
{
    display_->resize(640, 384);
    EXPECT_DOUBLE_EQ(display_->Scale(), 0.8);
    EXPECT_EQ(Find<QWidget>("base")->size(), QSize(640, 384));
    display_->resize(1920, 1080);
    // At scale 2 the 800x480 design becomes 1600x960, centred with (1920-1600)/2=160 and
    // (1080-960)/2=60 as margins.
    EXPECT_EQ(Find<QWidget>("base")->geometry(), QRect(160, 60, 1600, 960));
}

TEST_F(CustomerDisplayTest, ShowStartsIdle)
{
    display_->ShowPayment(QStringLiteral("x"), Qr(), 100, QStringLiteral("0.1"));
    display_->StartCountdown(60);
    // Hiding and showing again must drop the payment, amounts, code and running countdown left
    // from before.
    display_->hide();
    display_->show();
    EXPECT_TRUE(Shown("Panel1"));
    EXPECT_FALSE(Shown("Panel2"));
    EXPECT_FALSE(Shown("Panel3"));
    EXPECT_EQ(Text("lblYen"), QStringLiteral("0"));
    EXPECT_EQ(Text("lblBtc"), QStringLiteral("0"));
    EXPECT_FALSE(QrShown());
    EXPECT_FALSE(Find<QTimer>("Timer2")->isActive());
}

TEST_F(CustomerDisplayTest, PaymentViewDropsLineBreakTagsAndFormatsTheAmount)
{
    // Line-break tags are removed whatever their case or closing slash, while other tags such as
    // <b> pass through as text.
    display_->ShowPayment(QStringLiteral("one<br />two<BR>three<br>four<b>five</b>"), Qr(), 1234567, QStringLiteral("0.0123"));
    EXPECT_TRUE(Shown("Panel2"));
    EXPECT_FALSE(Shown("Panel3"));
    EXPECT_EQ(Find<QPlainTextEdit>("Memo1")->toPlainText(),
        QStringLiteral("支払いに関する注意事項\n\nonetwothreefour<b>five</b>"));
    EXPECT_EQ(Text("lblYen"), QStringLiteral("1,234,567"));
    EXPECT_EQ(Text("lblBtc"), QStringLiteral("0.0123"));
    EXPECT_TRUE(QrShown());
    EXPECT_EQ(Tf_4_1::FormatYen(0), QStringLiteral("0"));
}

TEST_F(CustomerDisplayTest, CountdownRunsOutAndClearsTheCode)
{
    display_->ShowPayment(QString(), Qr(), 100, QStringLiteral("0.1"));
    display_->StartCountdown(125);
    // 125 seconds is shown as 2 minutes 5 seconds; each tick takes off one second.
    EXPECT_EQ(Text("lblRemainsTime"), QStringLiteral("2分5秒以内に決済してください"));
    Tick("Timer2");
    EXPECT_EQ(Text("lblRemainsTime"), QStringLiteral("2分4秒以内に決済してください"));
    EXPECT_TRUE(QrShown());

    // Restarting at 1 second lets a single tick reach expiry, which also clears the code and its
    // caption.
    display_->StartCountdown(1);
    Tick("Timer2");
    EXPECT_EQ(Text("lblRemainsTime"), QStringLiteral("QRコードの期限が切れました。"));
    EXPECT_FALSE(QrShown());
    EXPECT_EQ(Text("lblQrcode"), QString());
}

TEST_F(CustomerDisplayTest, ResultMessageReturnsToTheLogo)
{
    display_->ShowPayment(QString(), Qr(), 100, QStringLiteral("0.1"));
    display_->StartCountdown(60);
    display_->ShowResultMessage(QStringLiteral("お支払いが完了しました"));
    EXPECT_TRUE(Shown("Panel3"));
    EXPECT_FALSE(Shown("Panel2"));
    EXPECT_EQ(Text("lblMessage"), QStringLiteral("お支払いが完了しました"));
    // The result message stops the countdown and starts a 5-second timer; its tick hides both
    // panels and clears the message.
    EXPECT_FALSE(Find<QTimer>("Timer2")->isActive());
    EXPECT_TRUE(Find<QTimer>("Timer1")->isActive());
    EXPECT_EQ(Find<QTimer>("Timer1")->interval(), 5000);

    Tick("Timer1");
    EXPECT_FALSE(Shown("Panel2"));
    EXPECT_FALSE(Shown("Panel3"));
    EXPECT_EQ(Text("lblMessage"), QString());
    EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
}

} // namespace
