// TplButton: the library's own push button. It paints everything itself: a
// vertical gradient or plain background, an optional picture, two caption
// lines, a frame in one of five styles and a focus frame. As a dialog button
// Enter (while focused) and Escape (with Cancel) click it, and a click hands
// its ModalResult to the dialog it sits on: a non-zero result closes a modal
// QDialog through done(result) once the clicked handlers have run (they may
// set the dialog's result back to 0 to keep it open); 0 never closes it.
//
// Escape not taken by a Cancel button reaches the dialog as usual (QDialog
// rejects on Escape unless the dialog says otherwise).
#pragma once

#include "ControlAccessibility.h"
#include "ControlPicture.h"
#include "ControlTypes.h"

#include <QString>
#include <QWidget>

#include <memory>

class QShortcut;
class TplButton;

enum class TplBtnAlignment { taCenter, taLeft, taRight, taEven };
enum class TplButtonStyle { bsNormal, bsFlat, bsFlatNoFrame, bsRoundRect, bsRoundRectNoFrame };
enum class TplBtnFrameType { bffFlat, bffEtched, bffBump };

// One caption line of a TplButton. Every setter repaints the button when the
// value changes.
class TplBtnCaption {
public:
    explicit TplBtnCaption(TplButton* owner);
    TplBtnCaption(const TplBtnCaption&) = delete;
    TplBtnCaption& operator=(const TplBtnCaption&) = delete;

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TplBtnAlignment Alignment() const { return alignment_; }
    void SetAlignment(TplBtnAlignment alignment);
    int Left() const { return left_; }   // margin used by taLeft and taEven
    void SetLeft(int left);
    int Right() const { return right_; } // margin used by taRight and taEven
    void SetRight(int right);

    // Copies alignment, text and both margins, then repaints the button.
    void Assign(const TplBtnCaption& source);

private:
    friend class TplButton;
    TplButton* owner_;
    QString caption_;
    TplBtnAlignment alignment_ = TplBtnAlignment::taCenter;
    int left_ = 0;
    int right_ = 0;
};

// The picture of a TplButton and where it goes.
class TplBtnImage {
public:
    explicit TplBtnImage(TplButton* owner);
    TplBtnImage(const TplBtnImage&) = delete;
    TplBtnImage& operator=(const TplBtnImage&) = delete;

    const TPicture& Picture() const { return picture_; }
    // Only bitmaps and icons are kept; any other graphic leaves the picture empty.
    void SetPicture(const TPicture& picture);
    int Left() const { return left_; }  // setting it ends horizontal centring
    void SetLeft(int left);
    int Top() const { return top_; }    // setting it ends vertical centring
    void SetTop(int top);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Draws a bitmap with the colour of its bottom-left pixel left out, without
    // the pressed offset and without the disabled look.
    bool TransParent() const { return transParent_; }
    void SetTransParent(bool transParent);
    bool VertCenter() const { return vertCenter_; }
    void SetVertCenter(bool vertCenter);
    bool HorzCenter() const { return horzCenter_; }
    void SetHorzCenter(bool horzCenter);

    // Copies the picture and the six settings; no repaint of its own.
    void Assign(const TplBtnImage& source);

private:
    friend class TplButton;
    TplButton* owner_;
    TPicture picture_;
    int left_ = 10;
    int top_ = 0;
    bool transParent_ = false;
    bool visible_ = true;
    bool vertCenter_ = true;
    bool horzCenter_ = false;
};

class TplButton : public QWidget {
    Q_OBJECT
public:
    explicit TplButton(QWidget* parent = nullptr);
    ~TplButton() override;

    TplButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TplButtonStyle style);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool cancel);
    bool Gradation() const { return gradation_; }
    void SetGradation(bool gradation);
    TColor GradBeginColor() const { return gradBeginColor_; }
    void SetGradBeginColor(TColor color);
    TColor GradEndColor() const { return gradEndColor_; }
    void SetGradEndColor(TColor color);
    // False: the button never takes the focus by mouse, draws no focus frame,
    // shows no pressed offset and is not clicked by Enter or Escape.
    bool HasFocus() const { return hasFocus_; }
    void SetHasFocus(bool hasFocus);
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int modalResult) { modalResult_ = modalResult; }
    TplBtnImage* Image() const { return image_.get(); }
    void SetImage(const TplBtnImage& image);
    TplBtnCaption* CaptionA() const { return captionA_.get(); }
    TplBtnCaption* CaptionB() const { return captionB_.get(); }
    void SetCaptionA(const TplBtnCaption& caption);
    void SetCaptionB(const TplBtnCaption& caption);
    int CaptionLineSpace() const { return captionLineSpace_; }
    void SetCaptionLineSpace(int space);
    // Top of caption line A; setting it ends vertical centring. While
    // centring, every paint stores the computed top here.
    int CaptionTop() const { return captionTop_; }
    void SetCaptionTop(int top);
    bool CaptionVertCenter() const { return captionVertCenter_; }
    void SetCaptionVertCenter(bool center);
    TplBtnFrameType FlatFrameType() const { return flatFrameType_; }
    void SetFlatFrameType(TplBtnFrameType type);
    int RoundDiameter() const { return roundDiameter_; }
    void SetRoundDiameter(int diameter);

    // Background without gradation (default clBtnFace); setting it ends ParentColor.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    // Take the background colour (palette Window) of the parent widget.
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool parentColor);
    // Caption colour (palette WindowText).
    TColor FontColor() const;
    void SetFontColor(TColor color);
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool tabStop);

    // Held down by the left mouse button.
    bool Pressed() const { return mouseDown_; }

    // Hands ModalResult to the dialog, runs the clicked handlers, then closes
    // a modal dialog whose result is not 0.
    virtual void Click();

signals:
    void clicked();
    void doubleClicked();
    // Mouse entering and leaving, with the keys and buttons held and the
    // cursor position in the button.
    void mouseEntered(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, QPoint pos);
    void mouseLeft(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, QPoint pos);
    // Focus arriving and leaving (only with HasFocus).
    void entered();
    void exited();
    // A key the button did not take as a dialog key; accepting the event
    // consumes it.
    void keyDown(QKeyEvent* event);

protected:
    virtual void MouseEnter(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, QPoint pos);
    virtual void MouseLeave(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, QPoint pos);

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend class TplBtnCaption;
    friend class TplBtnImage;

    bool IsRound() const;
    void ApplyRoundRegion();
    void UpdateCancelShortcut();
    void FirstParent();
    void CaptionEdited(const TplBtnCaption* caption);
    void DoMouseEnter(QPoint pos);
    void DoMouseLeave(QPoint pos);
    QColor FaceColor() const;
    QColor SysColor(TColor c) const;

    void DrawFace(QPainter& p);
    void GradPaint(QPainter& p);
    void PutImagePicture(QPainter& p);
    void DrawCaption(QPainter& p, const TplBtnCaption& caption, int y);
    void DrawFrame(QPainter& p);
    void DrawInnerFrame(QPainter& p);

    TplButtonStyle buttonStyle_ = TplButtonStyle::bsNormal;
    bool cancel_ = false;
    std::unique_ptr<TplBtnCaption> captionA_;
    std::unique_ptr<TplBtnCaption> captionB_;
    int captionLineSpace_ = 4;
    int captionTop_ = 0;
    bool captionVertCenter_ = true;
    TplBtnFrameType flatFrameType_ = TplBtnFrameType::bffFlat;
    bool gradation_ = true;
    TColor gradBeginColor_ = 0xFFFFFF;
    TColor gradEndColor_ = 0xC0C0C0;
    bool hasFocus_ = true;
    int modalResult_ = 0;
    std::unique_ptr<TplBtnImage> image_;
    int roundDiameter_ = 7;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    QRect btnRect_;
    bool mouseDown_ = false;     // the pressed look
    bool leftHeld_ = false;      // left button went down here and is not yet released
    bool clickArmed_ = false;    // a release inside clicks
    bool mouseInside_ = false;
    bool hadParent_ = false;
    bool captionFollowsName_ = false;
    QShortcut* cancelShortcut_ = nullptr;
    controls::AccessibilityUse accessibility_;
};
