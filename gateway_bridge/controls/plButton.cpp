/*
 * Draws a push button entirely by hand and handles its mouse, key and focus events. TplButton owns
 * two caption objects and one image object whose setters mostly repaint their owner. DrawFace
 * paints background or gradient, picture, captions, frame and focus ring, going through an
 * off-screen image unless ParentColor is on. The HasFocus property, separate from Qt's focus,
 * decides whether a press takes the focus, whether Enter and Escape click, whether a pressed face
 * shifts and whether the ring shows. Click puts the modal result into the dialog before emitting
 * clicked, then closes a modal dialog while that result is non-zero.
 */
#include "plButton.h"

#include "ButtonLayout.h"
#include "EdgePainter.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>

namespace {

// Fixed colours of the round style's outline and of its dotted focus ring, not taken from the
// palette.
constexpr QRgb kRoundFrameColor = 0x757575;
constexpr QRgb kRoundFocusColor = 0x202020;

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Only Shift, Ctrl and Alt count, so the keypad modifier carried by Enter from the number pad does
// not stop it acting as a plain Enter.
Qt::KeyboardModifiers ShiftCtrlAlt(Qt::KeyboardModifiers m)
{
    return m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

} // namespace

// ---- TplBtnCaption ---------------------------------------------------------

TplBtnCaption::TplBtnCaption(TplButton* owner) : owner_(owner) {}

void TplBtnCaption::SetCaption(const QString& caption)
{
    // Called before the equality check, so assigning caption A even its current text ends its
    // following of the object name.
    owner_->CaptionEdited(this);
    if (caption_ == caption)
        return;
    caption_ = caption;
    owner_->repaint();
    controls::NotifyNameChanged(owner_);
}

void TplBtnCaption::SetAlignment(TplBtnAlignment alignment)
{
    if (alignment_ == alignment)
        return;
    alignment_ = alignment;
    owner_->repaint();
}

void TplBtnCaption::SetLeft(int left)
{
    if (left_ == left)
        return;
    left_ = left;
    owner_->repaint();
}

void TplBtnCaption::SetRight(int right)
{
    if (right_ == right)
        return;
    right_ = right;
    owner_->repaint();
}

void TplBtnCaption::Assign(const TplBtnCaption& source)
{
    if (&source == this)
        return;
    owner_->CaptionEdited(this);
    alignment_ = source.alignment_;
    // The name change is announced only when the caption text really differs; the other fields are
    // copied silently and repainted once.
    const bool renamed = caption_ != source.caption_;
    caption_ = source.caption_;
    left_ = source.left_;
    right_ = source.right_;
    owner_->repaint();
    if (renamed)
        controls::NotifyNameChanged(owner_);
}

// ---- TplBtnImage -----------------------------------------------------------

TplBtnImage::TplBtnImage(TplButton* owner) : owner_(owner) {}

// Only bitmaps and icons are kept. A picture of any other kind is cleared after the copy, and the
// face repaints only if a picture was showing before.
void TplBtnImage::SetPicture(const TPicture& picture)
{
    if (&picture == &picture_)
        return;
    const bool hadPicture = !picture_.IsEmpty();
    picture_ = picture;
    const auto kind = picture_.kind();
    if (kind == TPicture::Kind::Bitmap || kind == TPicture::Kind::Icon) {
        owner_->repaint();
        return;
    }
    picture_.Clear();
    // A cleared picture must not stay on the face until something else repaints.
    if (hadPicture)
        owner_->repaint();
}

void TplBtnImage::SetLeft(int left)
{
    if (left_ == left)
        return;
    left_ = left;
    // An explicit position turns centring off; otherwise the next paint would overwrite it.
    horzCenter_ = false;
    owner_->repaint();
}

void TplBtnImage::SetTop(int top)
{
    if (top_ == top)
        return;
    top_ = top;
    vertCenter_ = false;
    owner_->repaint();
}

void TplBtnImage::SetVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    owner_->repaint();
}

void TplBtnImage::SetTransParent(bool transParent)
{
    if (transParent_ == transParent)
        return;
    transParent_ = transParent;
    owner_->repaint();
}

void TplBtnImage::SetVertCenter(bool vertCenter)
{
    if (vertCenter_ == vertCenter)
        return;
    vertCenter_ = vertCenter;
    // Turning centring off does not repaint, and the picture stays at the position the last
    // centred paint wrote into left_ and top_.
    if (vertCenter_)
        owner_->repaint();
}

void TplBtnImage::SetHorzCenter(bool horzCenter)
{
    if (horzCenter_ == horzCenter)
        return;
    horzCenter_ = horzCenter;
    if (horzCenter_)
        owner_->repaint();
}

void TplBtnImage::Assign(const TplBtnImage& source)
{
    if (&source == this)
        return;
    // Copies without repainting and without filtering the picture's kind; SetImage repaints
    // afterwards.
    picture_ = source.picture_;
    left_ = source.left_;
    top_ = source.top_;
    transParent_ = source.transParent_;
    visible_ = source.visible_;
    vertCenter_ = source.vertCenter_;
    horzCenter_ = source.horzCenter_;
}

// ---- TplButton: properties -------------------------------------------------

TplButton::TplButton(QWidget* parent)
    : QWidget(parent),
      captionA_(std::make_unique<TplBtnCaption>(this)),
      captionB_(std::make_unique<TplBtnCaption>(this)),
      image_(std::make_unique<TplBtnImage>(this))
{
    resize(75, 26);
    // Tab reaches the button; a click gives it the focus only through mousePressEvent, and only
    // while HasFocus is set.
    setFocusPolicy(Qt::TabFocus);
    // Every pixel is painted, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);

    // Escape anywhere in the window clicks the button, but UpdateCancelShortcut enables this only
    // while both Cancel and HasFocus are set. An ambiguous match with another Escape shortcut
    // still clicks.
    cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelShortcut_->setContext(Qt::WindowShortcut);
    connect(cancelShortcut_, &QShortcut::activated, this, [this] { Click(); });
    connect(cancelShortcut_, &QShortcut::activatedAmbiguously, this, [this] { Click(); });
    UpdateCancelShortcut();

    // The caption shows the name the dialog gives the button until a caption
    // is set: dialogs name their controls after constructing them.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        // Follows later renames only while captionFollowsName_ holds; setting or assigning caption
        // A ends that.
        if (captionFollowsName_ && captionA_->caption_ != name) {
            captionA_->caption_ = name;
            repaint();
        }
    });
    // A button made with a parent takes its first name now; one made without a parent waits for
    // its ParentChange event.
    if (parentWidget())
        FirstParent();
}

TplButton::~TplButton() = default;

void TplButton::SetButtonStyle(TplButtonStyle style)
{
    // Switching to a round style sets the mask and leaving one clears it; the repaint happens even
    // when the style is unchanged.
    if (buttonStyle_ != style) {
        const bool wasRound = IsRound();
        buttonStyle_ = style;
        if (IsRound())
            ApplyRoundRegion();
        else if (wasRound)
            clearMask();
    }
    repaint();
}

void TplButton::SetCancel(bool cancel)
{
    cancel_ = cancel;
    UpdateCancelShortcut();
}

void TplButton::SetGradation(bool gradation)
{
    if (gradation_ == gradation)
        return;
    gradation_ = gradation;
    // Gradient and parent colour exclude each other, so turning the gradient on drops ParentColor.
    if (gradation_)
        parentColor_ = false;
    repaint();
}

void TplButton::SetGradBeginColor(TColor color)
{
    if (gradBeginColor_ == color)
        return;
    gradBeginColor_ = color;
    repaint();
}

void TplButton::SetGradEndColor(TColor color)
{
    if (gradEndColor_ == color)
        return;
    gradEndColor_ = color;
    repaint();
}

void TplButton::SetHasFocus(bool hasFocus)
{
    if (hasFocus_ == hasFocus)
        return;
    hasFocus_ = hasFocus;
    // HasFocus also gates the Escape shortcut, so the shortcut is re-evaluated here.
    UpdateCancelShortcut();
    repaint();
}

void TplButton::SetImage(const TplBtnImage& image)
{
    image_->Assign(image);
    repaint();
}

void TplButton::SetCaptionA(const TplBtnCaption& caption)
{
    captionA_->Assign(caption);
    repaint();
}

void TplButton::SetCaptionB(const TplBtnCaption& caption)
{
    captionB_->Assign(caption);
    repaint();
}

void TplButton::SetCaptionLineSpace(int space)
{
    if (captionLineSpace_ == space)
        return;
    captionLineSpace_ = space;
    repaint();
}

void TplButton::SetCaptionTop(int top)
{
    if (captionTop_ == top)
        return;
    captionTop_ = top;
    // An explicit top ends vertical centring. Turning centring off later keeps the top that the
    // last layout stored in captionTop_.
    captionVertCenter_ = false;
    repaint();
}

void TplButton::SetCaptionVertCenter(bool center)
{
    if (captionVertCenter_ == center)
        return;
    captionVertCenter_ = center;
    if (captionVertCenter_)
        repaint();
}

void TplButton::SetFlatFrameType(TplBtnFrameType type)
{
    if (flatFrameType_ == type)
        return;
    flatFrameType_ = type;
    repaint();
}

void TplButton::SetRoundDiameter(int diameter)
{
    if (roundDiameter_ == diameter)
        return;
    roundDiameter_ = diameter;
    if (IsRound()) {
        ApplyRoundRegion();
        repaint();
    }
}

void TplButton::SetColor(TColor color)
{
    // Setting a colour while ParentColor is on always takes effect, even the same colour, because
    // it switches ParentColor off.
    if (color_ == color && !parentColor_)
        return;
    color_ = color;
    parentColor_ = false;
    update();
}

void TplButton::SetParentColor(bool parentColor)
{
    if (parentColor_ == parentColor)
        return;
    parentColor_ = parentColor;
    update();
}

TColor TplButton::FontColor() const
{
    return QColorToTColor(palette().color(QPalette::WindowText));
}

void TplButton::SetFontColor(TColor color)
{
    QPalette pal = palette();
    // Captions are drawn in the palette's WindowText colour, so the font colour is kept there.
    pal.setColor(QPalette::WindowText, SysColor(color));
    setPalette(pal);
    update();
}

void TplButton::SetTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::TabFocus : Qt::NoFocus);
}

// ---- TplButton: behaviour --------------------------------------------------

bool TplButton::IsRound() const
{
    return buttonStyle_ == TplButtonStyle::bsRoundRect || buttonStyle_ == TplButtonStyle::bsRoundRectNoFrame;
}

void TplButton::ApplyRoundRegion()
{
    // The classic region call leaves out its right and bottom edge and is
    // therefore asked for one pixel more; ours covers exactly the rectangle
    // given, so the face's own size makes the clip match the drawn frame.
    setMask(controls::RoundRectRegion(rect(), roundDiameter_));
}

void TplButton::UpdateCancelShortcut()
{
    cancelShortcut_->setEnabled(cancel_ && hasFocus_);
}

void TplButton::FirstParent()
{
    // Runs once per button, on its first parent: caption A takes the object name then and keeps
    // following renames.
    if (hadParent_)
        return;
    hadParent_ = true;
    captionA_->caption_ = objectName();
    captionFollowsName_ = true;
    update();
}

void TplButton::CaptionEdited(const TplBtnCaption* caption)
{
    // Only caption A follows the name, so only its edits end the following.
    if (caption == captionA_.get())
        captionFollowsName_ = false;
}

void TplButton::Click()
{
    // The face is drawn up again before the handlers run.
    mouseDown_ = false;
    QPointer<TplButton> self(this);
    QPointer<QDialog> form = qobject_cast<QDialog*>(window());
    // The button's modal result goes into the dialog first, so the clicked handlers see it.
    if (form)
        form->setResult(modalResult_);
    emit clicked();
    // Like a modal loop that looks at the form's result after each message:
    // the handlers ran first and may have closed the dialog or reset its result.
    if (form && form->isVisible() && form->isModal() && form->result() != 0)
        form->done(form->result());
    // A handler may have deleted the button; only a button that still exists repaints.
    if (self)
        update();
}

void TplButton::MouseEnter(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, QPoint pos)
{
    emit mouseEntered(keys, buttons, pos);
    // Coming back with the left button held only repaints; mouseDown_, cleared when the mouse
    // left, stays false.
    if (leftHeld_)
        repaint();
}

void TplButton::MouseLeave(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, QPoint pos)
{
    emit mouseLeft(keys, buttons, pos);
    // Leaving drops the pressed look even while the button is held.
    mouseDown_ = false;
    repaint();
}

void TplButton::DoMouseEnter(QPoint pos)
{
    mouseInside_ = true;
    // Keys and buttons are read at this moment, since the callers have no event that carries them.
    MouseEnter(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons(), pos);
}

void TplButton::DoMouseLeave(QPoint pos)
{
    mouseInside_ = false;
    MouseLeave(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons(), pos);
}

bool TplButton::event(QEvent* e)
{
    // Covers buttons made without a parent: the first reparenting starts the caption following the
    // name.
    if (e->type() == QEvent::ParentChange && parentWidget())
        FirstParent();
    return QWidget::event(e);
}

void TplButton::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The mask depends on the size, so a round button rebuilds it on each resize.
    if (IsRound()) {
        ApplyRoundRegion();
        repaint();
    }
}

void TplButton::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    switch (e->type()) {
    case QEvent::EnabledChange:
    case QEvent::FontChange:
        update();
        break;
    case QEvent::PaletteChange:
        // With ParentColor the face takes the parent's Window colour, so a palette change repaints
        // it.
        if (parentColor_)
            update();
        break;
    default:
        break;
    }
}

void TplButton::keyPressEvent(QKeyEvent* e)
{
    const bool plain = ShiftCtrlAlt(e->modifiers()) == Qt::NoModifier;
    const bool enter = IsEnterKey(e->key());
    // Plain Enter, or plain Escape with Cancel, clicks only while HasFocus is set; keyDown
    // handlers never see these keys.
    if (plain && hasFocus_ && (enter || (e->key() == Qt::Key_Escape && cancel_))) {
        e->accept();
        Click();
        return;
    }
    QPointer<TplButton> self(this);
    // Marked ignored so a keyDown handler's accept can be seen; the pointer catches a handler that
    // deletes the button.
    e->ignore();
    emit keyDown(e);
    if (!self || e->isAccepted())
        return;
    if (isEnabled() && enter) {
        // Enter that was not a dialog key (modifier held, or HasFocus off):
        // the handlers run, the dialog's result stays as it is.
        e->accept();
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TplButton::keyReleaseEvent(QKeyEvent* e)
{
    if (IsEnterKey(e->key())) {
        // Releasing Enter draws the face up again.
        mouseDown_ = false;
        update();
    }
    QWidget::keyReleaseEvent(e);
}

void TplButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (hasFocus_)
            setFocus(Qt::MouseFocusReason);
        mouseDown_ = true;
        leftHeld_ = true;
        // The press arms the click that mouseReleaseEvent fires.
        clickArmed_ = true;
        mouseInside_ = true;
        repaint();
    }
    e->accept();
}

void TplButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click is a double click, not a second
    // click: one quick double tap must not act twice.
    if (e->button() == Qt::LeftButton) {
        if (hasFocus_)
            setFocus(Qt::MouseFocusReason);
        mouseDown_ = true;
        leftHeld_ = true;
        clickArmed_ = false;
        mouseInside_ = true;
        repaint();
        emit doubleClicked();
    }
    e->accept();
}

void TplButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    // A click needs a press that armed it and a release inside the button. A double click
    // therefore yields one click from the first press and release, and doubleClicked from the
    // second press, with no second click.
    const bool armed = clickArmed_ && leftHeld_;
    leftHeld_ = false;
    clickArmed_ = false;
    mouseDown_ = false;
    repaint();
    if (armed && rect().contains(e->position().toPoint()))
        Click();
}

void TplButton::mouseMoveEvent(QMouseEvent* e)
{
    // While the left button holds the mouse here, leaving and coming back are
    // seen only as moves.
    if (leftHeld_) {
        const QPoint pos = e->position().toPoint();
        const bool inside = rect().contains(pos);
        if (inside && !mouseInside_)
            DoMouseEnter(pos);
        else if (!inside && mouseInside_)
            DoMouseLeave(pos);
    }
    e->accept();
}

void TplButton::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    if (!mouseInside_)
        DoMouseEnter(e->position().toPoint());
}

void TplButton::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    // The leave event carries no position, so the cursor's current position is mapped into the
    // button.
    if (mouseInside_)
        DoMouseLeave(mapFromGlobal(QCursor::pos()));
}

void TplButton::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // entered and exited are emitted only for buttons with HasFocus set.
    if (hasFocus_) {
        emit entered();
        update();
    }
}

void TplButton::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (hasFocus_) {
        emit exited();
        update();
    }
}

// ---- TplButton: painting ---------------------------------------------------

QColor TplButton::SysColor(TColor c) const
{
    return ColorToQColor(c, QApplication::palette(this));
}

QColor TplButton::FaceColor() const
{
    // With ParentColor the face takes the parent's Window colour; a button without a parent falls
    // back to its own colour.
    if (parentColor_ && parentWidget())
        return parentWidget()->palette().color(QPalette::Window);
    return SysColor(color_);
}

void TplButton::paintEvent(QPaintEvent*)
{
    // With ParentColor the face is painted straight onto the widget, not through the off-screen
    // image.
    if (parentColor_) {
        QPainter p(this);
        DrawFace(p);
        return;
    }
    // The whole face is composed off-screen and copied in one go, so a
    // repaint never shows half a button.
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels and its ratio is set, so drawing still works in widget
    // coordinates. RGB32 is opaque, which matches WA_OpaquePaintEvent.
    QImage face(size() * dpr, QImage::Format_RGB32);
    face.setDevicePixelRatio(dpr);
    {
        QPainter fp(&face);
        DrawFace(fp);
    }
    QPainter p(this);
    p.drawImage(0, 0, face);
}

void TplButton::DrawFace(QPainter& p)
{
    // The order matters: background, picture, captions, then frame and focus ring, so neither a
    // picture nor a caption ever covers the frame.
    btnRect_ = rect();
    if (gradation_)
        GradPaint(p);
    else
        p.fillRect(btnRect_, FaceColor());

    PutImagePicture(p);

    p.setFont(font());
    const QFontMetrics fm(font());
    controls::CaptionLayoutInput in;
    in.height = height();
    in.textHeightA = fm.height();
    in.textHeightB = fm.height();
    in.lineSpace = captionLineSpace_;
    in.emptyA = captionA_->caption_.isEmpty();
    in.emptyB = captionB_->caption_.isEmpty();
    in.vertCenter = captionVertCenter_;
    in.captionTop = captionTop_;
    const auto tops = controls::LayOutCaptions(in);
    // The caption top worked out by the layout is kept in captionTop_.
    captionTop_ = tops.captionTop;
    DrawCaption(p, *captionA_, tops.topA);
    DrawCaption(p, *captionB_, tops.topB);

    btnRect_ = rect();
    DrawFrame(p);
    // The ring needs both real keyboard focus and the HasFocus property.
    if (hasFocus() && hasFocus_)
        DrawInnerFrame(p);
}

void TplButton::GradPaint(QPainter& p)
{
    const int h = height();
    // A button with no height has no rows to fill.
    if (h <= 0)
        return;
    const QColor begin = controls::NearestColor(SysColor(gradBeginColor_));
    const QColor end = controls::NearestColor(SysColor(gradEndColor_));
    // One row per pixel of height, each coloured by GradientRow from both end colours and the
    // row's place in the height.
    for (int y = 0; y < h; ++y)
        p.fillRect(QRect(0, y, width(), 1), controls::GradientRow(begin, end, y, h));
}

void TplButton::PutImagePicture(QPainter& p)
{
    TplBtnImage& img = *image_;
    if (!img.visible_ || img.picture_.IsEmpty())
        return;
    // A pressed button with HasFocus shifts picture and captions one pixel right and down.
    const int o = (hasFocus_ && mouseDown_) ? 1 : 0;
    // Centring is recomputed on each paint and written into top_ and left_. For example, a
    // 16-pixel picture on a 26-pixel button gets top 5.
    if (img.vertCenter_)
        img.top_ = (height() - img.picture_.Height()) / 2;
    if (img.horzCenter_)
        img.left_ = (width() - img.picture_.Width()) / 2;

    const QPalette pal = QApplication::palette(this);
    // A transparent bitmap treats the colour of its bottom-left pixel as transparent, and returns
    // before the press offset and disabled look below.
    if (img.picture_.kind() == TPicture::Kind::Bitmap && img.transParent_) {
        p.drawImage(QPoint(img.left_, img.top_), controls::WithAutoTransparency(img.picture_.Bitmap()));
        return;
    }
    const QPoint at(img.left_ + o, img.top_ + o);
    const QImage pixels = img.picture_.ToImage();
    // A disabled button shows the picture embossed instead of in colour.
    if (!isEnabled())
        controls::DrawEmbossed(p, at, pixels, pal);
    else
        p.drawImage(at, pixels);
}

void TplButton::DrawCaption(QPainter& p, const TplBtnCaption& caption, int y)
{
    const QString& text = caption.caption_;
    const int n = int(text.size());
    if (n == 0)
        return;
    TplBtnAlignment a = caption.alignment_;
    // A single character has nothing to spread, so it is centred.
    if (a == TplBtnAlignment::taEven && n == 1)
        a = TplBtnAlignment::taCenter;

    int x = 0;
    int span = 0;
    // x is where the text is anchored: the middle for centre, the left margin plus 2, or the right
    // edge minus the right margin and 2. For spread text, span is the width between both margins
    // less 2 pixels each side, for example 71 on a 75-pixel button with zero margins.
    switch (a) {
    case TplBtnAlignment::taCenter: x = width() / 2; break;
    case TplBtnAlignment::taLeft: x = caption.left_ + 2; break;
    case TplBtnAlignment::taRight: x = width() - caption.right_ - 2; break;
    case TplBtnAlignment::taEven:
        x = caption.left_ + 2;
        span = width() - caption.left_ - caption.right_ - 4;
        break;
    }
    if (hasFocus_ && mouseDown_) {
        ++x;
        ++y;
    }

    const QFontMetrics fm(p.font());
    // drawText takes the baseline, so the ascent is added to the caption's top.
    const int baseline = fm.ascent();
    const auto draw = [&](const QColor& color, int x0, int y0) {
        p.setPen(color);
        if (a == TplBtnAlignment::taEven) {
            // Spread text is drawn one character at a time, each followed by its own gap from
            // EvenGaps, with none after the last.
            const auto gaps = controls::EvenGaps(span, fm.horizontalAdvance(text), n);
            int cx = x0;
            for (int i = 0; i < n; ++i) {
                const QString ch(text.at(i));
                p.drawText(cx, y0 + baseline, ch);
                cx += fm.horizontalAdvance(ch) + (i < n - 1 ? gaps[std::size_t(i)] : 0);
            }
            return;
        }
        const int w = fm.horizontalAdvance(text);
        int left = x0;
        if (a == TplBtnAlignment::taCenter)
            left = x0 - w / 2;
        else if (a == TplBtnAlignment::taRight)
            left = x0 - w;
        p.drawText(left, y0 + baseline, text);
    };

    // Disabled captions are engraved: a highlight copy one pixel right and down, with the
    // shadow-coloured text over it.
    if (!isEnabled()) {
        draw(SysColor(clBtnHighlight), x + 1, y + 1);
        draw(SysColor(clBtnShadow), x, y);
    } else {
        draw(palette().color(QPalette::WindowText), x, y);
    }
}

void TplButton::DrawFrame(QPainter& p)
{
    const QPalette pal = QApplication::palette(this);
    switch (buttonStyle_) {
    case TplButtonStyle::bsNormal:
        // When pressed, the normal style shows two flat rings, shadow outside and gray inside, in
        // place of the raised edge.
        if (mouseDown_) {
            QRect r = btnRect_;
            controls::Frame3D(p, r, SysColor(clBtnShadow), SysColor(clBtnShadow), 1);
            controls::Frame3D(p, r, SysColor(clGray), SysColor(clGray), 1);
        } else {
            controls::DrawEdge(p, btnRect_, controls::Edge::Raised, false, pal);
        }
        break;
    case TplButtonStyle::bsFlat:
        switch (flatFrameType_) {
        // The flat frame type is a bump drawn flat: a shadow-coloured outer ring and a
        // face-coloured inner ring.
        case TplBtnFrameType::bffFlat: controls::DrawEdge(p, btnRect_, controls::Edge::Bump, true, pal); break;
        case TplBtnFrameType::bffEtched: controls::DrawEdge(p, btnRect_, controls::Edge::Etched, false, pal); break;
        case TplBtnFrameType::bffBump: controls::DrawEdge(p, btnRect_, controls::Edge::Bump, false, pal); break;
        }
        break;
    case TplButtonStyle::bsRoundRect:
        // The full widget size is passed because DrawRoundRect treats right and bottom as
        // exclusive, so the outline matches the mask.
        controls::DrawRoundRect(p, QRect(0, 0, width(), height()), roundDiameter_, QColor::fromRgb(kRoundFrameColor));
        break;
    case TplButtonStyle::bsFlatNoFrame:
    case TplButtonStyle::bsRoundRectNoFrame:
        break;
    }
}

void TplButton::DrawInnerFrame(QPainter& p)
{
    btnRect_ = rect();
    if (IsRound()) {
        // Round buttons get an alternate-pixel ring two pixels in, with a diameter two smaller so
        // it follows the outline.
        controls::DrawAlternateRoundRect(p, QRect(2, 2, width() - 4, height() - 4), roundDiameter_ - 2,
                                         QColor::fromRgb(kRoundFocusColor));
        return;
    }
    QRect r = btnRect_.adjusted(2, 2, -2, -2);
    // The dotted rectangle sits two pixels inside the edge; it is one pixel wider and taller for
    // the bump frame and one pixel smaller for the etched one.
    if (buttonStyle_ == TplButtonStyle::bsFlat && flatFrameType_ == TplBtnFrameType::bffBump)
        r.adjust(0, 0, 1, 1);
    else if (buttonStyle_ == TplButtonStyle::bsFlat && flatFrameType_ == TplBtnFrameType::bffEtched)
        r.adjust(0, 0, -1, -1);
    controls::DrawFocusRect(p, r);
}
