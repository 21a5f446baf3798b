// The button's face drawn into images: a few pixels per style that prove
// its rule. The images are kept under control-images/ in the build folder.
#include "ControlTestSupport.h"

#include "controls/ButtonLayout.h"
#include "controls/plButton.h"

#include <QTest>
#include <gtest/gtest.h>

using controls_test::BoundsOf;
using controls_test::Keep;
using controls_test::Px;
using controls_test::Render;

namespace {

// Palette colours are compared without alpha, the same way Px reads image pixels.
QRgb Role(QPalette::ColorRole role) { return QApplication::palette().color(role).rgb() & 0xFFFFFFu; }

// Without antialiasing every glyph pixel has exactly the text colour, so BoundsOf finds the whole
// text by that one colour.
QFont CrispFont(int pixels)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

struct Pixel {
    int x, y; // negative counts from the right / bottom edge
    QRgb rgb;
};

// One frame style: the button style and flat frame type to set, and the pixels that prove the
// frame's colours.
struct FrameCase {
    const char* name;
    TplButtonStyle style;
    TplBtnFrameType frame;
    std::vector<Pixel> pixels;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class ButtonFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ButtonFrames, EdgePixels)
{
    const FrameCase& c = GetParam();
    TplButton b;
    // Every frame case is drawn at the same 75 × 26 size so edge offsets mean the same in all
    // rows.
    b.resize(75, 26);
    b.SetButtonStyle(c.style);
    b.SetFlatFrameType(c.frame);
    const QImage img = Render(b);
    Keep(img, QStringLiteral("button-frame-") + QString::fromLatin1(c.name));
    for (const Pixel& p : c.pixels) {
        // A negative coordinate counts from the far edge: x = −2 on the 75-pixel width is column
        // 73.
        const int x = p.x < 0 ? img.width() + p.x : p.x;
        const int y = p.y < 0 ? img.height() + p.y : p.y;
        EXPECT_EQ(Px(img, x, y), p.rgb) << "at " << x << "," << y;
    }
}

// In FlatNoFrame, the gradient runs from a white top row to a silver bottom row, and row 12 of 26
// is 0xE1E1E1 because the step is −63 × 12 / 25 = −30.24, truncated to −30, and 0xFF − 30 = 0xE1.
// RoundRect expects 0x757575 at the midpoints of all four edges, with 0xFDFDFD one row inside the
// top.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonFrames,
    ::testing::Values(
        // Raised: light outer / white inner ring on top and left, dark-shadow /
        // shadow on bottom and right; the bottom-left corner is bottom colour.
        FrameCase{"Normal", TplButtonStyle::bsNormal, TplBtnFrameType::bffFlat,
                  {{0, 0, Role(QPalette::Midlight)}, {1, 1, Role(QPalette::Light)},
                   {-1, -1, Role(QPalette::Shadow)}, {-2, -2, Role(QPalette::Dark)},
                   {0, -1, Role(QPalette::Shadow)}, {-1, 0, Role(QPalette::Shadow)}}},
        FrameCase{"FlatFlat", TplButtonStyle::bsFlat, TplBtnFrameType::bffFlat,
                  {{0, 0, Role(QPalette::Dark)}, {-1, -1, Role(QPalette::Dark)},
                   {1, 1, Role(QPalette::Button)}, {-2, -2, Role(QPalette::Button)}}},
        FrameCase{"FlatEtched", TplButtonStyle::bsFlat, TplBtnFrameType::bffEtched,
                  {{0, 0, Role(QPalette::Dark)}, {1, 1, Role(QPalette::Light)},
                   {-1, -1, Role(QPalette::Light)}, {-2, -2, Role(QPalette::Dark)}}},
        FrameCase{"FlatBump", TplButtonStyle::bsFlat, TplBtnFrameType::bffBump,
                  {{0, 0, Role(QPalette::Midlight)}, {1, 1, Role(QPalette::Shadow)},
                   {-1, -1, Role(QPalette::Shadow)}, {-2, -2, Role(QPalette::Midlight)}}},
        // No frame: the gradient reaches the edges.
        FrameCase{"FlatNoFrame", TplButtonStyle::bsFlatNoFrame, TplBtnFrameType::bffFlat,
                  {{0, 0, 0xFFFFFF}, {0, -1, 0xC0C0C0}, {-1, 12, 0xE1E1E1}}},
        FrameCase{"RoundRect", TplButtonStyle::bsRoundRect, TplBtnFrameType::bffFlat,
                  {{37, 0, 0x757575}, {37, -1, 0x757575}, {0, 13, 0x757575}, {-1, 13, 0x757575},
                   {37, 1, 0xFDFDFD}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonRender, GradientRowsFromBeginToEndColour)
{
    TplButton b;
    b.resize(40, 65);
    b.SetButtonStyle(TplButtonStyle::bsFlatNoFrame);
    b.SetGradBeginColor(RGBToTColor(0, 0, 255));
    b.SetGradEndColor(RGBToTColor(255, 0, 0));
    const QImage img = Render(b);
    Keep(img, QStringLiteral("button-gradient"));
    // Rows 0, 1, 32, 63 and 64 cover both ends and the middle of 65 rows; row 32, for example, is
    // red 255 × 32 / 64 = 127 and blue 255 − 127 = 128 by GradientRow.
    for (int y : {0, 1, 32, 63, 64}) {
        const QColor expected = controls::GradientRow(QColor(0, 0, 255), QColor(255, 0, 0), y, 65);
        EXPECT_EQ(Px(img, 20, y), expected.rgb() & 0xFFFFFFu) << "row " << y;
    }
}

TEST(ButtonRender, PlainBackgroundWithoutGradation)
{
    TplButton b;
    b.SetGradation(false);
    b.SetColor(0xEFBE38); // $BBGGRR
    const QImage img = Render(b);
    // So the stored 0xEFBE38 is drawn with red 0x38, green 0xBE and blue 0xEF.
    EXPECT_EQ(Px(img, 10, 10), qRgb(0x38, 0xBE, 0xEF) & 0xFFFFFFu);
}

// Two buttons in one active window let focus move between them; the second one holds focus when
// each test starts.
class ButtonOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        button = new TplButton(&window);
        button->setGeometry(10, 10, 75, 26);
        other = new TplButton(&window);
        other->setGeometry(10, 100, 75, 26);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }
    // Renders the button without focus, then with it, and returns a map that is white wherever the
    // two differ and black elsewhere; the focused image is handed out when asked for.
    QImage FocusedMinusUnfocused(QImage* focusedOut = nullptr)
    {
        other->setFocus();
        const QImage plain = Render(*button);
        button->setFocus();
        const QImage focused = Render(*button);
        if (focusedOut)
            *focusedOut = focused;
        QImage diff(plain.size(), QImage::Format_RGB32);
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                diff.setPixel(x, y, Px(plain, x, y) == Px(focused, x, y) ? 0 : 0xFFFFFF);
        return diff;
    }
    QWidget window;
    TplButton* button = nullptr;
    TplButton* other = nullptr;
};

TEST_F(ButtonOnScreen, PressedNormalFrameIsShadowThenGray)
{
    // The image is taken between press and release, so it shows the pressed face.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    const QImage img = Render(*button);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    Keep(img, QStringLiteral("button-pressed"));
    // Pressed, the outer ring is Dark at both the top-left and bottom-right corners, and the inner
    // ring is 0x808080 gray.
    EXPECT_EQ(Px(img, 0, 0), Role(QPalette::Dark));
    EXPECT_EQ(Px(img, 74, 25), Role(QPalette::Dark));
    EXPECT_EQ(Px(img, 1, 1), 0x808080u);
    EXPECT_EQ(Px(img, 73, 24), 0x808080u);
}

TEST_F(ButtonOnScreen, FocusFrameInvertsEveryOtherPixel)
{
    QImage focused;
    const QImage diff = FocusedMinusUnfocused(&focused);
    Keep(focused, QStringLiteral("button-focused"));
    // Top row of the focus rectangle at y = 2, from x = 2 to 72.
    for (int x = 2; x <= 72; ++x)
        EXPECT_EQ(Px(diff, x, 2) != 0, (x + 2) % 2 == 0) << "x " << x;
    // The alternation shifts with the row: on row 3, 30 + 3 is odd, so that pixel stays unchanged.
    EXPECT_EQ(Px(diff, 30, 3) != 0, (30 + 3) % 2 == 0);
    // Nothing outside the rectangle changes.
    EXPECT_EQ(Px(diff, 1, 1), 0u);
    EXPECT_EQ(Px(diff, 73, 12), 0u);
}

TEST_F(ButtonOnScreen, FocusFrameRightEdgeFollowsFlatFrameType)
{
    button->SetButtonStyle(TplButtonStyle::bsFlat);
    // The focus rectangle's right edge, found as the rightmost changed pixel in rows 12 and 13,
    // lies one column further out for bump and one further in for etched than the flat frame's 72.
    const std::pair<TplBtnFrameType, int> cases[] = {
        {TplBtnFrameType::bffFlat, 72}, {TplBtnFrameType::bffBump, 73}, {TplBtnFrameType::bffEtched, 71}};
    for (const auto& [type, rightX] : cases) {
        button->SetFlatFrameType(type);
        const QImage diff = FocusedMinusUnfocused();
        int rightmost = -1;
        for (int x = 0; x < diff.width(); ++x)
            if (Px(diff, x, 12) != 0 || Px(diff, x, 13) != 0)
                rightmost = x;
        EXPECT_EQ(rightmost, rightX) << int(type);
    }
}

TEST_F(ButtonOnScreen, RoundFocusFrameIsDotted)
{
    button->SetButtonStyle(TplButtonStyle::bsRoundRect);
    QImage focused;
    FocusedMinusUnfocused(&focused);
    Keep(focused, QStringLiteral("button-round-focused"));
    int dots = 0, gaps = 0;
    // Across the 50 pixels from x = 10 to 59 on row 2, dots of 0x202020 and gaps must split
    // evenly, 25 each.
    for (int x = 10; x < 60; ++x)
        (Px(focused, x, 2) == 0x202020u ? dots : gaps)++;
    EXPECT_EQ(dots, 25);
    EXPECT_EQ(gaps, 25);
}

TEST_F(ButtonOnScreen, PressedOffsetNeedsHasFocus)
{
    // A larger button with crisp 16-pixel text lets the black caption's bounds be compared
    // exactly.
    button->resize(120, 40);
    button->CaptionA()->SetCaption(QStringLiteral("OK"));
    button->setFont(CrispFont(16));
    const QRect up = BoundsOf(Render(*button), Qt::black);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    const QRect down = BoundsOf(Render(*button), Qt::black);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    // Pressed, the caption moves one pixel right and down while HasFocus is on; with it off the
    // pressed caption stays where it was.
    EXPECT_EQ(down, up.translated(1, 1));

    button->SetHasFocus(false);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    const QRect downNoFocus = BoundsOf(Render(*button), Qt::black);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(downNoFocus, up);
}

TEST(ButtonRender, DisabledCaptionIsEmbossed)
{
    TplButton b;
    b.resize(120, 40);
    b.SetButtonStyle(TplButtonStyle::bsFlatNoFrame);
    b.SetGradation(false);
    b.SetColor(clYellow);
    b.setFont(CrispFont(20));
    b.CaptionA()->SetCaption(QStringLiteral("HI"));
    // The enabled caption's black bounds are the reference for both emboss copies.
    const QRect enabled = BoundsOf(Render(b), Qt::black);
    ASSERT_FALSE(enabled.isEmpty());
    b.setEnabled(false);
    const QImage img = Render(b);
    Keep(img, QStringLiteral("button-disabled-caption"));
    // Disabled, no black is left: the Dark copy covers the enabled text exactly and the Light copy
    // ends one pixel right of and below it.
    EXPECT_TRUE(BoundsOf(img, Qt::black).isEmpty());
    EXPECT_EQ(BoundsOf(img, QColor(Role(QPalette::Dark))), enabled);
    EXPECT_EQ(BoundsOf(img, QColor(Role(QPalette::Light))).bottomRight(), enabled.bottomRight() + QPoint(1, 1));
}

TEST(ButtonRender, EvenCaptionSpreadsAcrossTheSpan)
{
    // On a 200-pixel plain white button, Left 10 and Right 10 bound the span across which the four
    // I's are spread.
    TplButton b;
    b.resize(200, 40);
    b.SetGradation(false);
    b.SetColor(clWhite);
    b.SetButtonStyle(TplButtonStyle::bsFlatNoFrame);
    b.setFont(CrispFont(20));
    b.CaptionA()->SetCaption(QStringLiteral("IIII"));
    b.CaptionA()->SetAlignment(TplBtnAlignment::taEven);
    b.CaptionA()->SetLeft(10);
    b.CaptionA()->SetRight(10);
    const QImage img = Render(b);
    Keep(img, QStringLiteral("button-even-caption"));
    const QRect text = BoundsOf(img, Qt::black);
    // First character at Left + 2; the last one ends at the span's end.
    const QFontMetrics fm(b.font());
    EXPECT_EQ(text.left(), 12 + fm.leftBearing(u'I'));
    // The right end is allowed one pixel either way around 200 − 12 − 1, less the glyph's right
    // bearing.
    EXPECT_NEAR(text.right(), 200 - 12 - 1 - fm.rightBearing(u'I'), 1);
}

TEST(ButtonRender, PictureDisabledEmbossedTransparentUnchanged)
{
    // An 8 × 8 magenta picture with a black 4 × 4 square from (2, 2) to (5, 5); placed at (10,
    // 10), its corner is magenta and (12, 12) is black while enabled.
    QImage mark(8, 8, QImage::Format_RGB32);
    mark.fill(qRgb(255, 0, 255)); // frame in the bottom-left colour
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            mark.setPixel(x, y, qRgb(0, 0, 0));

    TplButton b;
    b.resize(60, 40);
    b.SetGradation(false);
    b.SetColor(clYellow);
    b.Image()->SetPicture(TPicture::FromBitmap(mark));
    b.Image()->SetLeft(10);
    b.Image()->SetTop(10);

    const QImage opaque = Render(b);
    EXPECT_EQ(Px(opaque, 10, 10), 0xFF00FFu);
    EXPECT_EQ(Px(opaque, 12, 12), 0x000000u);

    b.setEnabled(false);
    const QImage disabled = Render(b);
    Keep(disabled, QStringLiteral("button-disabled-picture"));
    // The shape is everything that is not white: the magenta frame as well.
    EXPECT_EQ(Px(disabled, 10, 10), Role(QPalette::Dark));
    // The Light copy reaches (18, 18), one pixel beyond the picture's last column and row at 17.
    EXPECT_EQ(Px(disabled, 18, 18), Role(QPalette::Light));

    // The button is still disabled here, yet the transparent picture keeps its own black, and its
    // magenta, the colour at the bottom-left, shows the yellow background instead.
    b.Image()->SetTransParent(true);
    const QImage transparent = Render(b);
    Keep(transparent, QStringLiteral("button-transparent-picture"));
    EXPECT_EQ(Px(transparent, 10, 10), 0xFFFF00u);
    EXPECT_EQ(Px(transparent, 12, 12), 0x000000u);
}

} // namespace

namespace {

// A solid blue 16 × 16 icon at (10, 5) must fill exactly that rectangle; disabled, the Dark copy
// covers the same rectangle and the Light copy reaches (26, 21), one past its bottom-right pixel.
TEST(ButtonRender, IconDrawnAtItsPlaceAndEmbossedWhenDisabled)
{
    QPixmap pixels(16, 16);
    pixels.fill(Qt::blue);
    TplButton b;
    b.resize(60, 40);
    b.SetButtonStyle(TplButtonStyle::bsFlatNoFrame);
    b.SetGradation(false);
    b.SetColor(clYellow);
    b.Image()->SetPicture(TPicture::FromIcon(QIcon(pixels), QSize(16, 16)));
    b.Image()->SetLeft(10);
    b.Image()->SetTop(5);
    const QImage img = Render(b);
    EXPECT_EQ(BoundsOf(img, QColor(Qt::blue)), QRect(10, 5, 16, 16));
    b.setEnabled(false);
    const QImage disabled = Render(b);
    Keep(disabled, QStringLiteral("button-disabled-icon"));
    EXPECT_EQ(BoundsOf(disabled, QColor(Role(QPalette::Dark))), QRect(10, 5, 16, 16));
    EXPECT_EQ(Px(disabled, 26, 21), Role(QPalette::Light));
}

} // namespace
