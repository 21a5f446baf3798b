/*
 * Checks TBlinkLabel's painting and properties by rendering it to images and taking the bounding
 * box of the pixels of one colour with BoundsOf. Text, shadow and disabled emboss are measured
 * against a render of the same label with its shadow off, and layouts against the top-layout
 * render. Further tests cover the blink timer's rate and ownership, shadow copying and change
 * signals, and how auto-size and caption text set the label's size. Prepare gives every pixel test
 * the same 160×60 label with unantialiased 24-pixel text, so each colour is exact.
 */
#include "ControlTestSupport.h"

#include "controls/BlinkLabel.h"

#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

using controls_test::BoundsOf;
using controls_test::Keep;
using controls_test::Px;
using controls_test::Render;

namespace {

// Alpha is masked off, leaving 0xRRGGBB for comparison with rendered pixels.
QRgb Role(QPalette::ColorRole role) { return QApplication::palette().color(role).rgb() & 0xFFFFFFu; }

// A fixed-size label with crisp text, black on white, shadow in gray.
void Prepare(TBlinkLabel& label, TAlignment alignment, TTextLayout layout = TTextLayout::tlTop)
{
    // Auto-size off first, so the caption cannot resize the label away from 160×60.
    label.SetAutoSize(false);
    label.resize(160, 60);
    QFont f;
    f.setPixelSize(24);
    // Without antialiasing, glyph pixels are pure black and the bounding boxes are exact.
    f.setStyleStrategy(QFont::NoAntialias);
    label.setFont(f);
    label.SetColor(clWhite);
    label.SetFontColor(clBlack);
    label.SetAlignment(alignment);
    label.SetLayout(layout);
    label.SetCaption(QStringLiteral("Warn"));
}

struct ShadowCase {
    const char* name;
    TAlignment alignment;
    // Shadow shift is measured on the bottom-right corner only, against the text's own corner
    // without a shadow.
    QPoint textShift;   // against the text drawn without a shadow
    QPoint shadowShift;
};

void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class LabelShadow : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(LabelShadow, TextAndShadowPlaces)
{
    const ShadowCase& c = GetParam();
    // The shadow is found as gray 0x808080, the colour this test expects the default shadow to
    // have.
    TBlinkLabel label;
    Prepare(label, c.alignment);
    label.Shadow()->SetVisible(false);
    const QRect alone = BoundsOf(Render(label), Qt::black);
    ASSERT_FALSE(alone.isEmpty());

    label.Shadow()->SetVisible(true);
    const QImage img = Render(label);
    Keep(img, QStringLiteral("label-shadow-") + QString::fromLatin1(c.name));
    // The text covers part of its shadow, so compare the far edges only.
    const QRect text = BoundsOf(img, Qt::black);
    const QRect shadow = BoundsOf(img, QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(text, alone.translated(c.textShift));
    EXPECT_EQ(shadow.bottomRight(), alone.bottomRight() + c.shadowShift);
}

// Left: text stays and the shadow is 2 right and 2 down. Right: text moves 2 left, so the shadow's
// right edge lands where the text ended. Centre splits this: text 1 left, shadow corner 1 right.
INSTANTIATE_TEST_SUITE_P(Table, LabelShadow,
                         ::testing::Values(ShadowCase{"Left", TAlignment::taLeftJustify, {0, 0}, {2, 2}},
                                           ShadowCase{"Right", TAlignment::taRightJustify, {-2, 0}, {0, 2}},
                                           ShadowCase{"Centre", TAlignment::taCenter, {-1, 0}, {1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlinkLabel, LayoutMovesTextDown)
{
    // Measured with the same font Prepare sets, so the expected shifts use the real line height.
    const int lineHeight = [] {
        TBlinkLabel probe;
        Prepare(probe, TAlignment::taLeftJustify);
        return QFontMetrics(probe.font()).height();
    }();
    const std::pair<TTextLayout, int> cases[] = {
        {TTextLayout::tlTop, 0}, {TTextLayout::tlCenter, (60 - lineHeight) / 2}, {TTextLayout::tlBottom, 60 - lineHeight}};
    TBlinkLabel top;
    Prepare(top, TAlignment::taLeftJustify);
    top.Shadow()->SetVisible(false);
    const QRect atTop = BoundsOf(Render(top), Qt::black);
    for (const auto& [layout, down] : cases) {
        TBlinkLabel label;
        Prepare(label, TAlignment::taLeftJustify, layout);
        label.Shadow()->SetVisible(false);
        EXPECT_EQ(BoundsOf(Render(label), Qt::black), atTop.translated(0, down)) << int(layout);
    }
}

TEST(BlinkLabel, HiddenPhaseStillPaintsBackground)
{
    TBlinkLabel label;
    Prepare(label, TAlignment::taLeftJustify);
    label.SetColor(clYellow);
    // One DoBlink switches to the hidden phase; the background must still fill the whole label
    // yellow.
    label.DoBlink();
    ASSERT_FALSE(label.ShowLabel());
    const QImage img = Render(label);
    Keep(img, QStringLiteral("label-hidden-phase"));
    EXPECT_EQ(BoundsOf(img, QColor(Qt::yellow)), img.rect());
}

TEST(BlinkLabel, TransparentHiddenPhaseShowsWhatLiesBehind)
{
    QWidget parent;
    parent.resize(200, 80);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::green);
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    // Owned by parent; when transparent, the hidden phase lets the parent's green cover the whole
    // image.
    auto* label = new TBlinkLabel(&parent);
    Prepare(*label, TAlignment::taLeftJustify);
    label->SetTransparent(true);
    label->DoBlink();
    const QImage img = Render(parent);
    EXPECT_EQ(BoundsOf(img, QColor(Qt::green)), img.rect());
}

TEST(BlinkLabel, ParentColorTakesTheFormColour)
{
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    parent.setPalette(pal);
    auto* label = new TBlinkLabel(&parent);
    // A space draws nothing at (0,0), so that pixel shows only the background.
    label->SetCaption(QStringLiteral(" "));
    EXPECT_TRUE(label->ParentColor());
    EXPECT_EQ(Px(Render(*label), 0, 0), 0x123456u);
    // Setting a colour turns ParentColor off and the label paints its own red.
    label->SetColor(clRed);
    EXPECT_FALSE(label->ParentColor());
    EXPECT_EQ(Px(Render(*label), 0, 0), 0xFF0000u);
}

TEST(BlinkLabel, DisabledDrawsEmbossedPairAfterDropShadow)
{
    TBlinkLabel label;
    Prepare(label, TAlignment::taLeftJustify);
    label.SetColor(clYellow);
    label.Shadow()->SetVisible(false);
    const QRect alone = BoundsOf(Render(label), Qt::black);
    label.Shadow()->SetVisible(true);
    // Disabled: no black remains; Dark sits at the text's own place, Light one pixel down-right,
    // and the gray shadow still two down-right.
    label.setEnabled(false);
    const QImage img = Render(label);
    Keep(img, QStringLiteral("label-disabled"));
    EXPECT_TRUE(BoundsOf(img, Qt::black).isEmpty());
    EXPECT_EQ(BoundsOf(img, QColor(Role(QPalette::Dark))), alone);
    EXPECT_EQ(BoundsOf(img, QColor(Role(QPalette::Light))).bottomRight(), alone.bottomRight() + QPoint(1, 1));
    EXPECT_EQ(BoundsOf(img, QColor(0x80, 0x80, 0x80)).bottomRight(), alone.bottomRight() + QPoint(2, 2));
}

TEST(BlinkLabel, BlinkRateDrivesAChildTimer)
{
    auto* parent = new QWidget;
    auto* label = new TBlinkLabel(parent);
    const QTimer* timer = label->BlinkTimer();
    EXPECT_EQ(timer->parent(), label);
    EXPECT_TRUE(timer->isActive());
    // The default rate is 500 ms, and the timer is the label's child.
    EXPECT_EQ(timer->interval(), 500);

    // 50 is raised to the minimum of 100.
    label->SetBlinkRate(50);
    EXPECT_EQ(label->BlinkRate(), 100u);
    EXPECT_EQ(timer->interval(), 100);

    label->DoBlink();
    ASSERT_FALSE(label->ShowLabel());
    // 0 stops the timer and leaves the label showing, even from the hidden phase.
    label->SetBlinkRate(0);
    EXPECT_TRUE(label->ShowLabel());
    EXPECT_FALSE(timer->isActive());

    label->SetBlinkRate(300);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 300);

    QPointer<const QTimer> watch(timer);
    delete parent; // nothing of the label may stay behind
    EXPECT_TRUE(watch.isNull());
}

TEST(BlinkLabel, ShadowChangesRepaintAndCopy)
{
    TBlinkLabel a, b;
    a.Shadow()->SetColor(clRed);
    a.Shadow()->SetOffsetLeft(-3);
    a.Shadow()->SetOffsetTop(4);
    a.Shadow()->SetVisible(false);
    // Colour, both offsets and visibility are all copied.
    b.SetShadow(*a.Shadow());
    EXPECT_EQ(b.Shadow()->Color(), clRed);
    EXPECT_EQ(b.Shadow()->OffsetLeft(), -3);
    EXPECT_EQ(b.Shadow()->OffsetTop(), 4);
    EXPECT_FALSE(b.Shadow()->Visible());

    int changes = 0;
    QObject::connect(b.Shadow(), &TShadow::changed, [&] { ++changes; });
    // changed fires only when a value really changes: setting 4 again counts nothing, setting 5
    // counts one.
    b.Shadow()->SetOffsetTop(4); // unchanged: nothing
    b.Shadow()->SetOffsetTop(5);
    EXPECT_EQ(changes, 1);
}

TEST(BlinkLabel, AutoSizeFitsTextAndKeepsRightEdge)
{
    QWidget parent;
    auto* label = new TBlinkLabel(&parent);
    label->SetAlignment(TAlignment::taRightJustify);
    // Right edge is 100 + 50 - 1 = 149; right-justified auto-size widens the label leftwards to
    // the text's advance and keeps that edge.
    label->setGeometry(100, 10, 50, 20);
    label->SetCaption(QStringLiteral("A much longer caption"));
    const QFontMetrics fm(label->font());
    EXPECT_EQ(label->width(), fm.horizontalAdvance(QStringLiteral("A much longer caption")));
    EXPECT_EQ(label->geometry().right(), 149);
    EXPECT_EQ(label->height(), fm.height());
}

TEST(BlinkLabel, CaptionStopsAtNulAndAmpersandUnderlines)
{
    TBlinkLabel withNul, plain;
    // The caption ends at the NUL, so the label is sized like "AB".
    withNul.SetCaption(QStringLiteral("AB") + QChar(u'\0') + QStringLiteral("CDEF"));
    plain.SetCaption(QStringLiteral("AB"));
    EXPECT_EQ(withNul.size(), plain.size());
    TBlinkLabel accel;
    // The & marks an underline and takes no width; with ShowAccelChar off it is drawn, so the
    // label is wider.
    accel.SetCaption(QStringLiteral("&AB"));
    EXPECT_EQ(accel.size(), plain.size());
    accel.SetShowAccelChar(false);
    EXPECT_GT(accel.width(), plain.width());
}

} // namespace
