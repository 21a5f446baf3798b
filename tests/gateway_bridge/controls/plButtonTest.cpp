/*
 * Drives TplButton with Qt's test helpers and checks it against GoogleTest tables. It covers how a
 * click hands its modal result to a parent QDialog, which keys count as clicks, how press, leave
 * and double click are reported, and which property setters change other properties. Each case
 * builds its own dialog or window and gives it the button as a child, so Qt's parent ownership
 * frees the button with it. Cases that need focus or real events show the window and wait until Qt
 * reports it active or exposed before any input is sent.
 */
#include "ControlTestSupport.h"

#include "controls/plButton.h"

#include <QDialog>
#include <QLineEdit>
#include <QPicture>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a solid size-by-size RGB32 image; Square(21, 0x000000) is the 21×21 picture whose centred
// position is worked out further down.
QImage Square(int size, QRgb fill)
{
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// ---- Click and the dialog's result ------------------------------------------

struct ModalCase {
    const char* name;
    // Passed to SetModalResult before the click; 0 is the value that must leave the dialog open.
    int modalResult;
    // Runs from the clicked signal; null means no handler. The table shows that what the handler
    // does to the dialog decides the outcome over the button's own result.
    std::function<void(QDialog&)> onClick;
    int expectedExec; // 99: the click left the dialog open
};

// GoogleTest finds this through argument lookup and prints the case's name for a failing
// parameter, instead of a dump of the struct's bytes.
void PrintTo(const ModalCase& c, std::ostream* os) { *os << c.name; }

class ButtonModalResult : public ::testing::TestWithParam<ModalCase> {};

TEST_P(ButtonModalResult, ClickHandsResultToModalDialog)
{
    const ModalCase& c = GetParam();
    QDialog dialog;
    // Owned by the dialog through the Qt parent, so the raw new is freed when the dialog goes out
    // of scope.
    auto* button = new TplButton(&dialog);
    button->SetModalResult(c.modalResult);
    // Captures the case and the dialog by reference; both outlive exec(), and the signal fires
    // only while exec() runs.
    QObject::connect(button, &TplButton::clicked, &dialog, [&] {
        if (c.onClick)
            c.onClick(dialog);
    });
    // A zero timer queues the click so that it runs only after exec() has started the dialog's
    // modal loop.
    QTimer::singleShot(0, button, [button] { button->Click(); });
    // Whatever the click left open is closed with 99 a little later.
    QTimer::singleShot(50, &dialog, [&dialog] {
        if (dialog.isVisible())
            dialog.done(99);
    });
    // exec() returns the code given to done(). 99 can only come from the fallback timer, so it
    // marks a dialog that the click left open.
    EXPECT_EQ(dialog.exec(), c.expectedExec);
}

// Reading the rows: result 1 closes with 1, and 0 leaves the dialog to the 99 fallback. A handler
// that resets the result to 0 keeps it open even with result 2. A handler that calls done() sets
// the exit code, 7 or 2, even when the button's result is 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonModalResult,
    ::testing::Values(ModalCase{"NonZeroCloses", 1, nullptr, 1},
                      ModalCase{"ZeroNeverCloses", 0, nullptr, 99},
                      ModalCase{"HandlerMayKeepItOpen", 2, [](QDialog& d) { d.setResult(0); }, 99},
                      ModalCase{"HandlerClosesItself", 0, [](QDialog& d) { d.done(7); }, 7},
                      ModalCase{"HandlerClosingWinsOverButton", 1, [](QDialog& d) { d.done(2); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The parent is not a QDialog, so there is no result to hand over; the test only requires one
// clicked signal.
TEST(Button, ClickOnPlainWindowOnlyRunsHandlers)
{
    QWidget window;
    auto* button = new TplButton(&window);
    button->SetModalResult(1);
    QSignalSpy clicks(button, &TplButton::clicked);
    button->Click();
    EXPECT_EQ(clicks.count(), 1);
}

// ---- Keys ------------------------------------------------------------------

struct KeyCase {
    const char* name;
    // Passed to SetCancel; in the table, only a cancel button answers Escape with a click.
    bool cancel;
    // Passed to SetHasFocus. Without it, Escape never clicks, and Enter still emits clicked but
    // leaves the dialog's result alone.
    bool hasFocus;
    // Picks which widget gets focus and the key: the button or the line edit.
    bool focusOnButton;
    int key;
    Qt::KeyboardModifiers mods;
    int clicks;
    int result; // the dialog's result afterwards (42 before)
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ButtonKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ButtonKeys, DialogKeysClickWithModalResult)
{
    const KeyCase& c = GetParam();
    QDialog dialog;
    auto* button = new TplButton(&dialog);
    auto* other = new QLineEdit(&dialog);
    // Places the line edit below the button's default 26-pixel height so that the two widgets do
    // not overlap.
    other->move(0, 40);
    button->SetModalResult(3);
    button->SetCancel(c.cancel);
    button->SetHasFocus(c.hasFocus);
    dialog.show();
    dialog.activateWindow();
    // Focus and key events need an active window, so the case stops here rather than judge keys
    // sent to an inactive one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    (c.focusOnButton ? static_cast<QWidget*>(button) : other)->setFocus();
    // 42 is a sentinel that no key path sets; if it is still there afterwards, the button did not
    // hand over its modal result of 3.
    dialog.setResult(42);
    QSignalSpy clicks(button, &TplButton::clicked);

    // The key goes to the focused widget, so an Escape aimed at the line edit exercises the
    // dialog-wide cancel path.
    QTest::keyClick(c.focusOnButton ? static_cast<QWidget*>(button) : other, Qt::Key(c.key), c.mods);

    EXPECT_EQ(clicks.count(), c.clicks);
    EXPECT_EQ(dialog.result(), c.result);
}

// Enter or keypad Enter on the focused button clicks and sets 3. Ctrl+Enter and Enter without
// HasFocus emit clicked but keep 42, and Enter on the line edit does nothing. The Escape rows that
// expect 0 are QDialog's own Escape rejecting the dialog, while Shift+Escape is not taken as
// cancel and 42 stays.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonKeys,
    ::testing::Values(
        KeyCase{"EnterOnFocused", false, true, true, Qt::Key_Return, {}, 1, 3},
        KeyCase{"KeypadEnterOnFocused", false, true, true, Qt::Key_Enter, Qt::KeypadModifier, 1, 3},
        KeyCase{"CtrlEnterOnlyHandlers", false, true, true, Qt::Key_Return, Qt::ControlModifier, 1, 42},
        KeyCase{"EnterWithoutHasFocusOnlyHandlers", false, false, true, Qt::Key_Return, {}, 1, 42},
        KeyCase{"EnterOnOtherControl", false, true, false, Qt::Key_Return, {}, 0, 42},
        KeyCase{"EscapeClicksCancelButton", true, true, false, Qt::Key_Escape, {}, 1, 3},
        KeyCase{"EscapeNeedsHasFocus", true, false, false, Qt::Key_Escape, {}, 0, 0},
        KeyCase{"EscapeNeedsCancel", false, true, true, Qt::Key_Escape, {}, 0, 0},
        KeyCase{"ShiftEscapeIsNoDialogKey", true, true, true, Qt::Key_Escape, Qt::ShiftModifier, 0, 42}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Mouse -------------------------------------------------------------------

class ButtonMouse : public ::testing::Test {
protected:
    // Two buttons side by side at x 10 and x 100 in a 200×100 window. The second one is the focus
    // target in the focus test and lies outside the first button for the leave test.
    void SetUp() override
    {
        window.resize(200, 100);
        button = new TplButton(&window);
        button->setGeometry(10, 10, 75, 26);
        other = new TplButton(&window);
        other->setGeometry(100, 10, 75, 26);
        window.show();
        // An ASSERT in SetUp skips the test body when the window never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    TplButton* button = nullptr;
    TplButton* other = nullptr;
};

TEST_F(ButtonMouse, PressShowsPressedAndReleaseInsideClicksOnce)
{
    QSignalSpy clicks(button, &TplButton::clicked);
    // (5, 5) is in button coordinates, inside its 75×26 face.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button->Pressed());
    EXPECT_TRUE(button->hasFocus());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ButtonMouse, DoubleClickActsOnce)
{
    QSignalSpy clicks(button, &TplButton::clicked);
    QSignalSpy doubles(button, &TplButton::doubleClicked);
    // A double click arrives as press, release, double-click press, release.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    // One clicked and one doubleClicked: the second press arrives as a double click and is not
    // counted as another click.
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(doubles.count(), 1);
}

TEST_F(ButtonMouse, LeavingWhilePressedReleasesWithoutClick)
{
    QSignalSpy clicks(button, &TplButton::clicked);
    QSignalSpy left(button, &TplButton::mouseLeft);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // (150, 5) in button coordinates is x 160 in the window, over the other button and outside
    // this one. The press is dropped there and mouseLeft fires once.
    QTest::mouseMove(button, QPoint(150, 5));
    EXPECT_FALSE(button->Pressed());
    EXPECT_EQ(left.count(), 1);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(150, 5));
    // The release outside, after the leave, produces no click.
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ButtonMouse, WithoutHasFocusPressTakesNoFocus)
{
    // With HasFocus off, pressing the button must leave focus on the widget that already has it.
    button->SetHasFocus(false);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(other->hasFocus());
}

// ---- Properties with side effects ---------------------------------------------

TEST(Button, DefaultsOfANewButton)
{
    // A standalone button with no parent, so every value checked here comes from the constructor.
    TplButton b;
    EXPECT_EQ(b.size(), QSize(75, 26));
    EXPECT_EQ(b.ButtonStyle(), TplButtonStyle::bsNormal);
    EXPECT_TRUE(b.Gradation());
    EXPECT_EQ(b.GradBeginColor(), 0xFFFFFFu);
    EXPECT_EQ(b.GradEndColor(), 0xC0C0C0u);
    EXPECT_EQ(b.CaptionLineSpace(), 4);
    EXPECT_EQ(b.RoundDiameter(), 7);
    // The image starts at left 10 and is centred vertically only.
    EXPECT_EQ(b.Image()->Left(), 10);
    EXPECT_TRUE(b.Image()->VertCenter());
    EXPECT_FALSE(b.Image()->HorzCenter());
    EXPECT_TRUE(b.TabStop());
    EXPECT_EQ(b.Color(), clBtnFace);
}

TEST(Button, SettingPositionsEndsCentring)
{
    TplButton b;
    // Setting an explicit top or left turns off the matching centring flag; the caption's top
    // works the same way.
    b.Image()->SetTop(5);
    EXPECT_FALSE(b.Image()->VertCenter());
    b.Image()->SetLeft(3);
    EXPECT_FALSE(b.Image()->HorzCenter());
    b.SetCaptionTop(20);
    EXPECT_FALSE(b.CaptionVertCenter());
    // Gradation is off while ParentColor is set, and switching gradation back on clears
    // ParentColor.
    b.SetGradation(false);
    b.SetParentColor(true);
    b.SetGradation(true);
    EXPECT_FALSE(b.ParentColor());
}

TEST(Button, CentringPaintStoresComputedTops)
{
    TplButton b;
    b.resize(100, 65);
    b.CaptionA()->SetCaption(QStringLiteral("A"));
    b.Image()->SetPicture(TPicture::FromBitmap(Square(21, 0x000000)));
    b.Image()->SetHorzCenter(true);
    // Centred positions are only worked out during painting, so every check comes after Render.
    controls_test::Render(b);
    // For example, a font 16 pixels high gives (65 - 16) / 2 + 1 = 24 as the stored caption top.
    EXPECT_EQ(b.CaptionTop(), (65 - QFontMetrics(b.font()).height()) / 2 + 1);
    // (65 - 21) / 2 = 22 and (100 - 21) / 2 = 39: painting writes these centred values back into
    // Top and Left, and centring stays on.
    EXPECT_EQ(b.Image()->Top(), (65 - 21) / 2);
    EXPECT_EQ(b.Image()->Left(), (100 - 21) / 2);
    EXPECT_TRUE(b.Image()->VertCenter());
}

TEST(Button, PictureTakesOnlyBitmapsAndIcons)
{
    TplButton b;
    QPicture drawing;
    {
        QPainter p(&drawing);
        p.drawLine(0, 0, 10, 10);
    }
    // A drawn QPicture is neither a bitmap nor an icon, so it is refused and the picture stays
    // empty.
    b.Image()->SetPicture(TPicture::FromGraphic(drawing));
    EXPECT_TRUE(b.Image()->Picture().IsEmpty());
    b.Image()->SetPicture(TPicture::FromBitmap(Square(8, 0xFF0000)));
    EXPECT_EQ(b.Image()->Picture().kind(), TPicture::Kind::Bitmap);
    QPixmap iconPixels(16, 16);
    iconPixels.fill(Qt::blue);
    b.Image()->SetPicture(TPicture::FromIcon(QIcon(iconPixels)));
    EXPECT_EQ(b.Image()->Picture().kind(), TPicture::Kind::Icon);
    // A refused kind given after an icon clears the picture instead of keeping the icon.
    b.Image()->SetPicture(TPicture::FromGraphic(drawing));
    EXPECT_TRUE(b.Image()->Picture().IsEmpty());
}

TEST(Button, CaptionShowsNameUntilACaptionIsSet)
{
    QWidget form;
    auto* named = new TplButton(&form);
    named->setObjectName(QStringLiteral("plbtn1"));
    // A button with a parent takes its object name as its caption while no caption has been set.
    EXPECT_EQ(named->CaptionA()->Caption(), QStringLiteral("plbtn1"));
    named->CaptionA()->SetCaption(QStringLiteral("支払"));
    named->setObjectName(QStringLiteral("renamed"));
    // Once a caption is set, renaming the button no longer touches it.
    EXPECT_EQ(named->CaptionA()->Caption(), QStringLiteral("支払"));
    EXPECT_EQ(named->objectName(), QStringLiteral("renamed"));

    TplButton loose;
    loose.setObjectName(QStringLiteral("btn2"));
    // Without a parent the name is not copied; giving the button a parent later copies it.
    EXPECT_TRUE(loose.CaptionA()->Caption().isEmpty());
    loose.setParent(&form);
    EXPECT_EQ(loose.CaptionA()->Caption(), QStringLiteral("btn2"));
    loose.setParent(nullptr);
}

TEST(Button, CaptionAssignCopiesEverything)
{
    TplButton a, b;
    a.CaptionB()->SetCaption(QStringLiteral("line"));
    a.CaptionB()->SetAlignment(TplBtnAlignment::taEven);
    a.CaptionB()->SetLeft(3);
    a.CaptionB()->SetRight(4);
    // SetCaptionB copies the text, the alignment and both margins from the other button's caption
    // object.
    b.SetCaptionB(*a.CaptionB());
    EXPECT_EQ(b.CaptionB()->Caption(), QStringLiteral("line"));
    EXPECT_EQ(b.CaptionB()->Alignment(), TplBtnAlignment::taEven);
    EXPECT_EQ(b.CaptionB()->Left(), 3);
    EXPECT_EQ(b.CaptionB()->Right(), 4);
}

TEST(Button, RoundStylesClipTheCornersAndFollowTheSize)
{
    TplButton b;
    b.resize(80, 40);
    b.show(); // a hidden widget hears of its resizes only when shown
    b.SetButtonStyle(TplButtonStyle::bsRoundRect);
    // At 80×40 with diameter 7, the corner pixel (0, 0) is cut off, while the middle of the top
    // edge and the middle of the right edge stay inside.
    EXPECT_FALSE(b.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(b.mask().contains(QPoint(40, 0)));
    EXPECT_TRUE(b.mask().contains(QPoint(79, 20)));
    // The mask follows the resize: at 120 wide, (110, 20) is inside and the bottom-right corner
    // (119, 39) is cut off.
    b.resize(120, 40);
    EXPECT_TRUE(b.mask().contains(QPoint(110, 20)));
    EXPECT_FALSE(b.mask().contains(QPoint(119, 39)));
    b.SetRoundDiameter(21);
    // With diameter 21 the corner arc has radius 10.5 and centre (10.5, 10.5). (2, 2) lies about
    // 12 pixels from that centre, so it is now outside; with diameter 7 it was inside.
    EXPECT_FALSE(b.mask().contains(QPoint(2, 2)));
    b.SetButtonStyle(TplButtonStyle::bsFlat);
    // Flat style removes the mask entirely.
    EXPECT_TRUE(b.mask().isEmpty());
}

} // namespace
