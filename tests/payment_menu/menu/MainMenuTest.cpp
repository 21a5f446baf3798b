// The main menu: offered buttons and their layout, the sales program's
// modes, the popup, and the customer display's placing.
#include "fixtures/MenuFixture.h"

#include "display/Tf_4_1.h"

#include <QToolButton>

namespace {

class MainMenuTest : public MenuFixture {
protected:
    QToolButton* Button(const char* name) { return Find<QToolButton>(Menu(), name); }
};

TEST_F(MainMenuTest, PaymentButtonsShareTheRowByHowManyAreOffered)
{
    struct Case {
        bool wechat, alipay;
        int wechatWidth, alipayWidth, alipayX;
    };
    // Layout1 is 580 wide; neighbours keep 20 apart; hidden buttons get the
    // same width; with none offered the widths stay as designed.
    for (const Case c : {Case{false, false, 180, 180, -1}, Case{false, true, 580, 580, 0}, Case{true, false, 580, 580, -1},
             Case{true, true, 280, 280, 300}}) {
        SCOPED_TRACE(testing::Message() << c.wechat << c.alipay);
        WriteMenuSettings(c.wechat, c.alipay);
        StartMenu();
        EXPECT_EQ(Find<QWidget>(Menu(), "Layout1")->width(), 580);
        EXPECT_EQ(Button("BtnWechatpay")->isVisible(), c.wechat);
        EXPECT_EQ(Button("BtnAlipay")->isVisible(), c.alipay);
        EXPECT_EQ(Button("BtnWechatpay")->width(), c.wechatWidth);
        EXPECT_EQ(Button("BtnAlipay")->width(), c.alipayWidth);
        if (c.wechat) {
            EXPECT_EQ(Button("BtnWechatpay")->x(), 0);
        }
        if (c.alipay) {
            EXPECT_EQ(Button("BtnAlipay")->x(), c.alipayX);
        }
        EXPECT_EQ(Find<QWidget>(Menu(), "Button1")->height(), (480 - 130) / 2);
        program_.reset();
    }
}

TEST_F(MainMenuTest, CryptoButtonsStayHiddenWhateverTheFileSays)
{
    WriteMenuSettings(false, false, false, false, "useBitflyer=1\r\nuseCoincheck=1\r\n");
    WriteFile("Coinvane.ini", "[x]\r\n");
    StartMenu();
    EXPECT_FALSE(Button("BtnBitflyer")->isVisible());
    EXPECT_FALSE(Button("BtnCoincheck")->isVisible());
    Click(Menu(), "BtnCoincheck");
    EXPECT_EQ(PopupText(), QStringLiteral("bitcoinは使用できません。"));
    EXPECT_FALSE(Entry()->isVisible());
}

TEST_F(MainMenuTest, PaymentButtonNotOfferedOnlyShowsThePopup)
{
    WriteMenuSettings(false, false);
    StartMenu();
    Click(Menu(), "BtnWechatpay");
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), QStringLiteral("WeChatPayは使用できません。"));
    // A second message replaces the first in the open popup.
    Click(Menu(), "BtnAlipay");
    EXPECT_EQ(PopupText(), QStringLiteral("Alipayは使用できません。"));
    EXPECT_FALSE(Entry()->isVisible());
    Click(Menu(), "ButtonPopupOk");
    EXPECT_FALSE(PopupShown());
}

TEST_F(MainMenuTest, SalesProgramGetsTheModeOfItsButton)
{
    WriteMenuSettings(false, false, /*returnMenu=*/true);
    StartMenu();
    Click(Menu(), "Button1");
    EXPECT_EQ(ProgramRecord("Tazuna", 1), (QStringList{QStringLiteral("1"), QStringLiteral("[/start]")}));
    Click(Menu(), "Button3");
    EXPECT_EQ(ProgramRecord("Tazuna", 2).mid(2), (QStringList{QStringLiteral("1"), QStringLiteral("[/daily]")}));
    program_.reset();

    WriteMenuSettings(false, false, /*returnMenu=*/false);
    StartMenu();
    Click(Menu(), "Button1");
    EXPECT_EQ(ProgramRecord("Tazuna", 3).mid(4), (QStringList{QStringLiteral("1"), QStringLiteral("[/menu]")}));
    EXPECT_FALSE(PopupShown());
}

TEST_F(MainMenuTest, MissingSalesProgramIsToldInThePopup)
{
    QFile::remove(File("Tazuna"));
    StartMenu();
    Click(Menu(), "Button3");
    EXPECT_EQ(PopupText(), QStringLiteral("Tazuna実行ファイルが見つかりません。"));
}

TEST_F(MainMenuTest, CustomerDisplayGoesToTheFirstNonPrimaryMonitorOnce)
{
    WriteMenuSettings(true, false);
    StartMenu();
    Menu()->SetScreenSource([] {
        return QList<ScreenInfo>{{QRect(1920, 0, 1024, 768), false, nullptr}, {QRect(0, 0, 1920, 1080), true, nullptr},
            {QRect(-1280, 0, 1280, 1024), false, nullptr}};
    });
    Click(Menu(), "BtnWechatpay");
    Tf_4_1* display = Menu()->CustomerDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(Menu()->CustomerDisplayShown());
    EXPECT_TRUE(display->isVisible());

    Click(Entry(), "Button13");
    Click(Menu(), "BtnWechatpay");
    EXPECT_EQ(Menu()->CustomerDisplay(), display);
    EXPECT_EQ(Menu()->findChildren<Tf_4_1*>().size(), 1);

    // Starting the sales program takes the display away; the form is kept.
    Click(Menu(), "Button1");
    EXPECT_FALSE(Menu()->CustomerDisplayShown());
    EXPECT_FALSE(display->isVisible());
    EXPECT_EQ(Menu()->CustomerDisplay(), display);
}

TEST_F(MainMenuTest, OneMonitorMeansNoCustomerDisplay)
{
    WriteMenuSettings(true, false);
    StartMenu();
    Menu()->SetScreenSource([] { return QList<ScreenInfo>{{QRect(0, 0, 1920, 1080), true, nullptr}}; });
    Click(Menu(), "BtnWechatpay");
    EXPECT_TRUE(Entry()->isVisible());
    EXPECT_EQ(Menu()->CustomerDisplay(), nullptr);
    EXPECT_FALSE(Menu()->CustomerDisplayShown());
}

TEST(ScreenChoiceTest, PrimaryListedFirstOrSecond)
{
    const ScreenInfo a{QRect(0, 0, 1920, 1080), true, nullptr};
    const ScreenInfo b{QRect(1920, 0, 800, 480), false, nullptr};
    const ScreenInfo c{QRect(-800, 0, 800, 480), false, nullptr};
    EXPECT_EQ(FirstSecondaryScreen({a, b, c})->geometry, b.geometry);
    EXPECT_EQ(FirstSecondaryScreen({c, a, b})->geometry, c.geometry);
    EXPECT_FALSE(FirstSecondaryScreen({a}).has_value());
    EXPECT_FALSE(FirstSecondaryScreen({}).has_value());
}

} // namespace
