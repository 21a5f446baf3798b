// TNumEdit: single-line edit for whole numbers. It does all editing itself:
// digits go in at the caret, the minus key flips the sign, Backspace and
// Delete remove one character, every other character is swallowed; after each
// edit the text is rebuilt from the value (sign, optional grouping, optional
// leading character, colour of negative numbers). A number never has more
// than MaxDegits digits; a digit past the limit beeps.
//
// The value is kept as its digits, so it is exact for every digit count the
// edit accepts (up to 16): read it with Value() or ValueText().
//
// Text written with setText() does not change the value. Paste, drop, the
// context menu and input-method composition are shut off: text reaches the
// edit only through its own key handling, so text and value stay one number.
#pragma once

#include "ControlTypes.h"
#include "NumberText.h"

#include <QLineEdit>

#include <cstdint>

class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    // The caret may stand inside the number; false keeps it at the end.
    bool PartChange() const { return partChange_; }
    void SetPartChange(bool partChange) { partChange_ = partChange; }
    bool CanNegative() const { return canNegative_; }
    void SetCanNegative(bool canNegative) { canNegative_ = canNegative; }
    // Put in front of a non-empty number when it sorts after " ".
    const QString& LeadingChar() const { return leadingChar_; }
    void SetLeadingChar(const QString& leadingChar) { leadingChar_ = leadingChar; }
    // The value 0 shows as "0" (else as an empty text).
    bool ZeroDisplay() const { return zeroDisplay_; }
    void SetZeroDisplay(bool zeroDisplay) { zeroDisplay_ = zeroDisplay; }
    // 1 to 16; anything else shows "MaxDegitsは1～16までです。" and keeps the old value.
    int MaxDegits() const { return maxDegits_; }
    void SetMaxDegits(int maxDegits);

    std::int64_t Value() const { return value_.ToInt64(); }
    // Stores the value and rebuilds text, colour and caret.
    void SetValue(std::int64_t value);
    // The value as decimal text ("-1234", "0"), exact for any digit count.
    QString ValueText() const { return value_.ToString(); }
    // The sign memory: set by a minus key on the value 0, shown as "-".
    bool MinusEntered() const { return minusEntered_; }

    // Background while focused / after the focus left, with ChangeColor.
    bool ChangeColor() const { return changeColor_; }
    void SetChangeColor(bool changeColor) { changeColor_ = changeColor; }
    TColor EnterColor() const { return enterColor_; }
    void SetEnterColor(TColor color) { enterColor_ = color; }
    TColor ExitColor() const { return exitColor_; }
    void SetExitColor(TColor color) { exitColor_ = color; }
    // Text colour of negative numbers; others take the text colour the edit
    // had when it was made.
    TColor MinusColor() const { return minusColor_; }
    void SetMinusColor(TColor color) { minusColor_ = color; }
    bool CommaFormat() const { return commaFormat_; }
    void SetCommaFormat(bool commaFormat) { commaFormat_ = commaFormat; }
    // Enter moves the focus to the next control of the window.
    bool EnterFocusMove() const { return enterFocusMove_; }
    void SetEnterFocusMove(bool enterFocusMove) { enterFocusMove_ = enterFocusMove; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    // Gaining the focus selects the whole text (default true).
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }
    // Each character shown as a bullet (for passwords); the text stays readable
    // through text().
    bool Masked() const { return echoMode() != QLineEdit::Normal; }
    void SetMasked(bool masked);

    // Background colour (palette Base) and current text colour (palette Text).
    TColor Color() const;
    void SetColor(TColor color);
    TColor FontColor() const;
    void SetFontColor(TColor color);

    // Rebuild rules, public for callers that format the same way.
    static QString MakeNum(const QString& text) { return controls::MakeNum(text); }
    static int CommaCnt(const QString& text) { return controls::CommaCnt(text); }

signals:
    // Keys the edit passes on (everything except Backspace and Delete, and
    // Home and Left while PartChange is off), before the edit handles their
    // character. A handler that accepts the event consumes the key.
    void keyDown(QKeyEvent* event);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void KeyPress(QChar key);
    void Backspace();
    void Delete();
    void ApplyValue(const controls::DecimalNumber& value);
    void SetTextColor(const QColor& color);
    int SelStart() const;
    bool ShowsLeadingChar() const;
    QColor Resolve(TColor c) const;
    bool WithinLimit(const controls::DecimalNumber& n) const { return n.DigitCount() <= maxDegits_; }
    int CommaCountOfMoney(const controls::DecimalNumber& n) const;

    int caretPos_ = 0;
    bool partChange_ = true;
    bool canNegative_ = true;
    QString leadingChar_ = QStringLiteral(" ");
    bool zeroDisplay_ = false;
    int maxDegits_ = 9;
    controls::DecimalNumber value_;
    bool changeColor_ = false;
    TColor enterColor_ = 0xFFFF00;
    TColor exitColor_ = clWindow;
    TColor minusColor_ = clRed;
    QColor plusColor_;
    bool commaFormat_ = false;
    bool enterFocusMove_ = false;
    bool minusEntered_ = false;
    TAlignment alignment_ = TAlignment::taRightJustify;
    bool autoSelect_ = true;
    bool pressPassedOn_ = false;
};
