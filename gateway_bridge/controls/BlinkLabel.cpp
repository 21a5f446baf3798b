/*
 * Draws a caption that a QTimer switches on and off, with an optional drop shadow and a filled
 * background, and keeps the widget sized to its text. Most setters return early when nothing
 * changes. Otherwise they call AdjustBounds when the text's size can change, and update to
 * repaint. paintEvent fills the background, stops there in the hidden phase, places the text
 * vertically, and hands over to DoDrawText for shadow and text. sizeHint and paintEvent share
 * TextFlags and DrawnText, so measuring and drawing see the same text and flags.
 */
#include "BlinkLabel.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace controls {

// Rates below 100 other than 0 are raised, e.g. 50 gives 100 and 500 stays 500.
std::uint32_t EffectiveBlinkRate(std::uint32_t rate)
{
    return (rate >= 1 && rate <= 99) ? 100u : rate;
}

// e.g. left-justified with offsetLeft 2 gives dx = 2: the shadow is 2 px right and the text sits
// at the laid-out x. With offsetLeft −2, dx = 0: the shadow sits at the laid-out x and the text 2
// px right. Centred with offset 4, the shadow is at +2 and the text at −2.
QPoint ShadowShift(TAlignment alignment, TTextLayout layout, int offsetLeft, int offsetTop)
{
    int dx = 0;
    if ((alignment == TAlignment::taLeftJustify && offsetLeft >= 0) ||
        (alignment == TAlignment::taRightJustify && offsetLeft < 0))
        dx = offsetLeft;
    else if (alignment == TAlignment::taCenter)
        dx = offsetLeft / 2;
    int dy = 0;
    if ((layout == TTextLayout::tlTop && offsetTop >= 0) || (layout == TTextLayout::tlBottom && offsetTop < 0))
        dy = offsetTop;
    else if (layout == TTextLayout::tlCenter)
        dy = offsetTop / 2;
    return {dx, dy};
}

} // namespace controls

// The timer is a child of the label and starts at once at 500 ms, matching blinkRate_'s default.
// AdjustBounds here sizes the still-empty label to the height of one space.
TBlinkLabel::TBlinkLabel(QWidget* parent) : QWidget(parent)
{
    blinkTimer_ = new QTimer(this);
    blinkTimer_->setInterval(500);
    connect(blinkTimer_, &QTimer::timeout, this, &TBlinkLabel::DoBlink);
    blinkTimer_->start();
    shadow_ = new TShadow(this);
    connect(shadow_, &TShadow::changed, this, qOverload<>(&QWidget::update));
    AdjustBounds();
}

TBlinkLabel::~TBlinkLabel() = default;

void TBlinkLabel::SetCaption(const QString& caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    AdjustBounds();
    update();
    controls::NotifyNameChanged(this);
}

void TBlinkLabel::SetAlignment(TAlignment alignment)
{
    if (alignment_ == alignment)
        return;
    alignment_ = alignment;
    update();
}

void TBlinkLabel::SetLayout(TTextLayout layout)
{
    if (layout_ == layout)
        return;
    layout_ = layout;
    update();
}

void TBlinkLabel::SetAutoSize(bool autoSize)
{
    if (autoSize_ == autoSize)
        return;
    autoSize_ = autoSize;
    AdjustBounds();
}

void TBlinkLabel::SetWordWrap(bool wordWrap)
{
    if (wordWrap_ == wordWrap)
        return;
    wordWrap_ = wordWrap;
    AdjustBounds();
    update();
}

void TBlinkLabel::SetShowAccelChar(bool show)
{
    if (showAccelChar_ == show)
        return;
    showAccelChar_ = show;
    AdjustBounds();
    update();
}

void TBlinkLabel::SetTransparent(bool transparent)
{
    if (transparent_ == transparent)
        return;
    transparent_ = transparent;
    update();
}

void TBlinkLabel::SetBlinkRate(std::uint32_t rate)
{
    // Stopping on 0 first forces the visible phase, or the text could stay hidden for good.
    if (rate == 0 && !showLabel_) {
        showLabel_ = true;
        update();
    }
    // start(int) restarts the interval, and rates above INT_MAX are clamped to fit its int.
    blinkRate_ = controls::EffectiveBlinkRate(rate);
    if (blinkRate_ == 0)
        blinkTimer_->stop();
    else
        blinkTimer_->start(int(std::min<std::uint32_t>(blinkRate_, INT_MAX)));
}

void TBlinkLabel::SetShadow(const TShadow& shadow)
{
    shadow_->SetColor(shadow.Color());
    shadow_->SetOffsetLeft(shadow.OffsetLeft());
    shadow_->SetOffsetTop(shadow.OffsetTop());
    shadow_->SetVisible(shadow.Visible());
    update();
}

void TBlinkLabel::SetColor(TColor color)
{
    // With ParentColor on, even the same colour goes through, so that setting it ends ParentColor
    // and repaints.
    if (color_ == color && !parentColor_)
        return;
    color_ = color;
    parentColor_ = false;
    update();
}

void TBlinkLabel::SetParentColor(bool parentColor)
{
    if (parentColor_ == parentColor)
        return;
    parentColor_ = parentColor;
    update();
}

TColor TBlinkLabel::FontColor() const
{
    // Reads back the resolved palette colour, so after SetFontColor(clWindowText) this returns a
    // plain RGB value, not the system constant.
    return QColorToTColor(palette().color(QPalette::WindowText));
}

void TBlinkLabel::SetFontColor(TColor color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, SysColor(color));
    setPalette(pal);
    update();
}

void TBlinkLabel::DoBlink()
{
    showLabel_ = !showLabel_;
    update();
}

QColor TBlinkLabel::SysColor(TColor c) const
{
    // System colours resolve against the application palette for this widget's class, not against
    // the label's own palette.
    return ColorToQColor(c, QApplication::palette(this));
}

QColor TBlinkLabel::BackgroundColor() const
{
    // Without a parent widget, ParentColor falls back to Color.
    if (parentColor_ && parentWidget())
        return parentWidget()->palette().color(QPalette::Window);
    return SysColor(color_);
}

int TBlinkLabel::TextFlags() const
{
    // Always top-aligned: paintEvent moves the rectangle itself for tlCenter and tlBottom.
    int flags = Qt::AlignTop | Qt::TextExpandTabs;
    switch (alignment_) {
    case TAlignment::taLeftJustify: flags |= Qt::AlignLeft; break;
    case TAlignment::taRightJustify: flags |= Qt::AlignRight; break;
    case TAlignment::taCenter: flags |= Qt::AlignHCenter; break;
    }
    if (showAccelChar_)
        flags |= Qt::TextShowMnemonic;
    if (wordWrap_)
        flags |= Qt::TextWordWrap;
    return flags;
}

QString TBlinkLabel::DrawnText() const
{
    // e.g. "AB\0CD" is drawn and measured as "AB".
    const qsizetype nul = caption_.indexOf(QChar(u'\0'));
    return nul < 0 ? caption_ : caption_.left(nul);
}

QSize TBlinkLabel::sizeHint() const
{
    QString text = DrawnText();
    // An empty caption is measured as one space, so an auto-sized label keeps one line's height
    // rather than none.
    if (text.isEmpty())
        text = QStringLiteral(" ");
    const QFontMetrics fm(font());
    // Horizontal alignment is dropped so the text is measured from x = 0. INT_MAX / 2 serves as an
    // unbounded box.
    const int flags = TextFlags() & ~(Qt::AlignRight | Qt::AlignHCenter);
    if (wordWrap_)
        return QSize(width(), fm.boundingRect(QRect(0, 0, std::max(width(), 1), INT_MAX / 2), flags, text).height());
    return fm.boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2), flags, text).size();
}

void TBlinkLabel::AdjustBounds()
{
    // adjusting_ stops a nested call while the geometry is being changed.
    if (!autoSize_ || adjusting_)
        return;
    adjusting_ = true;
    const QSize size = sizeHint();
    int x = geometry().x();
    // e.g. x 10, width 100 and new width 60 give x 50, keeping the right edge at 110.
    if (alignment_ == TAlignment::taRightJustify)
        x += width() - size.width();
    // A top-level window is only resized, leaving its position alone.
    if (isWindow())
        resize(size);
    else
        setGeometry(x, geometry().y(), size.width(), size.height());
    adjusting_ = false;
}

void TBlinkLabel::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    switch (e->type()) {
    case QEvent::FontChange:
        // A font change alters the text's size, so the bounds follow before the repaint.
        AdjustBounds();
        update();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
}

void TBlinkLabel::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // The background is filled before the phase test, so in the hidden phase only the background
    // shows.
    if (!transparent_)
        p.fillRect(e->rect(), BackgroundColor());
    if (!showLabel_)
        return;
    const int flags = TextFlags();
    p.setFont(font());
    QRect r = rect();
    if (layout_ != TTextLayout::tlTop) {
        // e.g. height 40 and text height 16: tlCenter moves the text down (40 − 16) / 2 = 12, and
        // tlBottom moves it down 24.
        const QRect measured = QFontMetrics(font()).boundingRect(rect(), flags, DrawnText());
        const int measuredBottom = rect().top() + measured.height();
        r.translate(0, layout_ == TTextLayout::tlCenter ? (height() - measuredBottom) / 2 : height() - measuredBottom);
    }
    DoDrawText(p, r, flags);
}

void TBlinkLabel::DoDrawText(QPainter& p, QRect rect, int flags)
{
    const QString text = DrawnText();
    if (shadow_->Visible()) {
        // The shadow is drawn at the shifted rectangle. The rectangle then moves back by the full
        // offset, so the text lies (−OffsetLeft, −OffsetTop) from the shadow.
        rect.translate(controls::ShadowShift(alignment_, layout_, shadow_->OffsetLeft(), shadow_->OffsetTop()));
        p.setPen(SysColor(shadow_->Color()));
        p.drawText(rect, flags, text);
        rect.translate(-shadow_->OffsetLeft(), -shadow_->OffsetTop());
    }
    if (isEnabled()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect, flags, text);
        return;
    }
    // Disabled text is drawn twice: highlight one pixel down-right, then shadow on top at the
    // normal place, giving an engraved look.
    rect.translate(1, 1);
    p.setPen(SysColor(clBtnHighlight));
    p.drawText(rect, flags, text);
    rect.translate(-1, -1);
    p.setPen(SysColor(clBtnShadow));
    p.drawText(rect, flags, text);
}
