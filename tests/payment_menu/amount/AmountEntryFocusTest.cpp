// Typing on the keyboard reaches the amount the way the cashier sees it: the
// entry is opened by the menu's button, and every key goes to whatever widget
// really has the focus, with and without a customer display.
#include "fixtures/MenuFixture.h"

#include "display/Tf_4_1.h"

#include "platform/TouchKeyboard.h"

#include "StandInKeyboard.h"

#include <QApplication>
#include <QTest>

namespace {

class AmountEntryFocusTest : public MenuFixture {
protected:
    void OpenAlipayEntry(bool withDisplay, const QByteArray& menuExtra = QByteArray())
    {
        WriteMenuSettings(false, true, false, false, menuExtra);
        StartMenu();
        Menu()->SetScreenSource([withDisplay] {
            QList<ScreenInfo> screens{{QRect(0, 0, 1920, 1080), true, nullptr}};
            if (withDisplay)
                screens.append({QRect(1920, 0, 800, 480), false, nullptr});
            return screens;
        });
        Menu()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Menu()));
        auto* button = Find<QWidget>(Menu(), "BtnAlipay");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Entry()));
    }

    // One key as the keyboard sends it: to the widget holding the focus.
    static void Type(int key, const QString& text = QString())
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(focus, &release);
    }

    static void TypeText(const QString& text)
    {
        for (const QChar c : text) {
            const int key = c.isDigit() ? Qt::Key_0 + (c.unicode() - u'0')
                : c == u'-'             ? Qt::Key_Minus
                : c == u'+'             ? Qt::Key_Plus
                                        : Qt::Key_unknown;
            Type(key, QString(c));
        }
    }

    QLineEdit* Staff() { return Find<QLineEdit>(Entry(), "EditStaff"); }
};

TEST_F(AmountEntryFocusTest, DigitsReachTheAmountFromTheMomentTheEntryOpens)
{
    for (const bool withDisplay : {false, true}) {
        SCOPED_TRACE(withDisplay ? "with a customer display" : "without a customer display");
        OpenAlipayEntry(withDisplay);
        EXPECT_EQ(Menu()->CustomerDisplayShown(), withDisplay);
        if (withDisplay) {
            EXPECT_TRUE(Menu()->CustomerDisplay()->isFullScreen());
        }
        EXPECT_NE(QApplication::focusWidget(), Staff());

        TypeText(QStringLiteral("-3500"));
        EXPECT_EQ(Entry()->Amount(), -3500);
        EXPECT_EQ(Find<QLineEdit>(Entry(), "numView")->text(), QStringLiteral("￥-3,500　"));
        TypeText(QStringLiteral("+"));
        EXPECT_EQ(Entry()->Amount(), 3500);
        Type(Qt::Key_Backspace);
        EXPECT_EQ(Entry()->KeyedDigits(), QStringLiteral("0"));
        TypeText(QStringLiteral("12"));
        Type(Qt::Key_Delete);
        EXPECT_EQ(Entry()->KeyedDigits(), QStringLiteral("0"));
        TypeText(QStringLiteral("8"));
        EXPECT_EQ(Entry()->Amount(), 8);
        EXPECT_TRUE(Staff()->text().isEmpty());
        EXPECT_EQ(QApplication::activeWindow(), Entry());
        program_.reset();
    }
}

TEST_F(AmountEntryFocusTest, StaffFieldTakesTheKeysOnlyWhileItHasTheFocus)
{
    OpenAlipayEntry(true);
    TypeText(QStringLiteral("25"));

    QTest::mouseClick(Staff(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Staff());
    for (const QChar c : QStringLiteral("山田-1+"))
        Type(Qt::Key_unknown, QString(c));
    Type(Qt::Key_Backspace);
    EXPECT_EQ(Staff()->text(), QStringLiteral("山田-1"));
    EXPECT_EQ(Entry()->Amount(), 25);

    // Clicking the form away from the field hands the keys back to the amount.
    QTest::mouseClick(Entry(), Qt::LeftButton, Qt::NoModifier, QPoint(5, Entry()->height() / 2));
    TypeText(QStringLiteral("0"));
    EXPECT_EQ(Entry()->Amount(), 250);

    // The next entry opens with the amount taking the keys again, even though
    // the staff field had the focus when the last one was cancelled.
    QTest::mouseClick(Staff(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Staff());
    Click(Entry(), "Button13");
    ASSERT_TRUE(QTest::qWaitForWindowActive(Menu()));
    QTest::mouseClick(Find<QWidget>(Menu(), "BtnAlipay"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Entry()));
    TypeText(QStringLiteral("7"));
    EXPECT_EQ(Entry()->Amount(), 7);
    EXPECT_EQ(Staff()->text(), QStringLiteral("山田-1"));
}

// The whole road with the keyboard alone: Tab to the payment button and
// Enter, the amount typed, Tab over the staff field and "キャンセル" to "決済",
// Enter. Without the library file the payment stops at loading it.
TEST_F(AmountEntryFocusTest, StaffFieldClickedAgainAndAgainKeepsOneOnScreenKeyboard)
{
    StandInKeyboard keyboard(folder_);
    OpenAlipayEntry(false, "useKeyboard=1\r\nkeyboardProgram=\"" + QFile::encodeName(keyboard.Program()) + "\"\r\n");
    for (int i = 0; i < 6; ++i) {
        QTest::mouseClick(Staff(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), Staff());
        // Away and back, as a cashier moving between the amount and the name.
        QTest::mouseClick(Entry(), Qt::LeftButton, Qt::NoModifier, QPoint(5, Entry()->height() / 2));
    }
    const QStringList starts = keyboard.AwaitStarts(1);
    EXPECT_EQ(starts.size(), 1);
    EXPECT_TRUE(platform::TouchKeyboard::IsRunning());
}

TEST_F(AmountEntryFocusTest, KeyboardAloneReachesThePayment)
{
    WriteMenuSettings(false, true);
    StartMenu();
    Menu()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Menu()));
    const auto tabTo = [](const char* name) {
        for (int i = 0; i < 12 && (!QApplication::focusWidget() || QApplication::focusWidget()->objectName() != QLatin1String(name)); ++i)
            Type(Qt::Key_Tab);
        return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String(name);
    };
    ASSERT_TRUE(tabTo("BtnAlipay"));
    Type(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Entry()));

    TypeText(QStringLiteral("1500"));
    ASSERT_TRUE(tabTo("Button5"));
    EXPECT_EQ(Entry()->Amount(), 1500);
    Type(Qt::Key_Return);
    EXPECT_TRUE(MemoText().contains(QStringLiteral("DLLの読み込みに失敗しました。"))) << MemoText().toStdString();

    // Digits typed while a button holds the focus still go to the amount.
    TypeText(QStringLiteral("0"));
    EXPECT_EQ(Entry()->Amount(), 15000);
    ASSERT_TRUE(tabTo("Button13"));
    Type(Qt::Key_Return);
    EXPECT_FALSE(Entry()->isVisible());
}

} // namespace
