// TBlinkLabel: a text label that switches its text on and off at a fixed
// rate and draws a drop shadow under the text. In the hidden phase the
// background is still painted (unless Transparent). The blink timer is a child
// of the label and dies with it.
#pragma once

#include "ControlAccessibility.h"
#include "ControlTypes.h"
#include "Shadow.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>

class QTimer;

namespace controls {

// The blink interval a requested rate becomes: 0 stops, 1 to 99 become 100.
std::uint32_t EffectiveBlinkRate(std::uint32_t rate);

// Where the shadow goes relative to the laid-out text rectangle, chosen so
// that text and shadow together stay inside the label; the text itself is
// then drawn (OffsetLeft, OffsetTop) away from the shadow.
QPoint ShadowShift(TAlignment alignment, TTextLayout layout, int offsetLeft, int offsetTop);

} // namespace controls

class TBlinkLabel : public QWidget {
    Q_OBJECT
public:
    explicit TBlinkLabel(QWidget* parent = nullptr);
    ~TBlinkLabel() override;

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout layout);
    // Fits the size to the text (width kept with WordWrap); a right-aligned
    // label keeps its right edge.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    // "&x" underlines x, "&&" shows "&".
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool show);
    // No background of its own: what lies behind shows through.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);

    // Milliseconds per phase (default 500). 0 stops blinking and shows the
    // text; 1 to 99 become 100.
    std::uint32_t BlinkRate() const { return blinkRate_; }
    void SetBlinkRate(std::uint32_t rate);

    TShadow* Shadow() const { return shadow_; }
    // Copies colour, offsets and visibility of `shadow`.
    void SetShadow(const TShadow& shadow);

    // Background (default clWindow); setting it ends ParentColor.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    // Take the background colour (palette Window) of the parent widget (default true).
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool parentColor);
    // Text colour (palette WindowText).
    TColor FontColor() const;
    void SetFontColor(TColor color);

    // True in the visible phase.
    bool ShowLabel() const { return showLabel_; }
    const QTimer* BlinkTimer() const { return blinkTimer_; }
    // One timer tick: switches the phase.
    void DoBlink();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    int TextFlags() const;
    QString DrawnText() const;
    QColor BackgroundColor() const;
    QColor SysColor(TColor c) const;
    void AdjustBounds();
    void DoDrawText(QPainter& p, QRect rect, int flags);

    QString caption_;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    bool transparent_ = false;
    std::uint32_t blinkRate_ = 500;
    TShadow* shadow_ = nullptr;
    QTimer* blinkTimer_ = nullptr;
    bool showLabel_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = true;
    bool adjusting_ = false;
    controls::AccessibilityUse accessibility_;
};
