/*
 * A whole-number edit that takes over the line edit's key, mouse and input-method handling, so
 * every change goes through the stored DecimalNumber value. keyPressEvent handles Backspace and
 * Delete itself, offers other keys to keyDown handlers, and sends the remaining characters to
 * KeyPress. KeyPress, Backspace and Delete work out the new value from the edited text and set
 * caretPos_, the caret position that should follow. ApplyValue then rebuilds text, colour and
 * caret from the value, so caretPos_ must be set before it runs. Without PartChange, key and mouse
 * handling keep the caret at the end.
 */
#include "NumEdit.h"

#include "ControlBeep.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

using controls::DecimalNumber;

namespace {

// The character a key stands for, as the classic edit receives it after the
// key itself; a null QChar for keys without one.
QChar CharacterOf(const QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QChar(u'\r');
    if (key == Qt::Key_Escape)
        return QChar(0x1B);
    // Ctrl with a letter gives its control code (Ctrl+C gives 3), so copy, paste and cut chords
    // come out as characters that KeyPress ignores instead of reaching the base edit.
    if ((e->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(char16_t(key - Qt::Key_A + 1));
    const QString text = e->text();
    return text.isEmpty() ? QChar() : text.at(0);
}

// Keys without a character that would change the text behind the value's back.
bool ChangesTextDirectly(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Insert || e->key() == Qt::Key_Paste || e->key() == Qt::Key_Cut ||
           e->key() == Qt::Key_Undo || e->key() == Qt::Key_Redo || e->matches(QKeySequence::Paste) ||
           e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo);
}

DecimalNumber NumberOf(const QString& text)
{
    DecimalNumber n;
    DecimalNumber::Parse(controls::MakeNum(text), n);
    return n;
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent)
{
    SetMaxDegits(9);
    SetAlignment(alignment_);
    setText(leadingChar_ + QStringLiteral("0"));
    // Non-negative numbers are drawn in this captured colour, so SetFontColor changes the text
    // colour only until the next ApplyValue puts plusColor_ back.
    plusColor_ = palette().color(QPalette::Text);
    // The edit takes the focus itself on a press, so that it can tell a
    // press that focuses it from one inside a focused edit.
    setFocusPolicy(Qt::TabFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::SetMaxDegits(int maxDegits)
{
    // An out-of-range limit opens a modal message box and keeps the old limit; the current value
    // is not checked against a new, smaller limit.
    if (maxDegits < 1 || maxDegits > 16) {
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                        QStringLiteral("MaxDegitsは1～16までです。"), QMessageBox::Ok, window());
        box.exec();
        return;
    }
    maxDegits_ = maxDegits;
}

void TNumEdit::SetValue(std::int64_t value)
{
    ApplyValue(DecimalNumber::FromInt64(value));
}

void TNumEdit::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    Qt::Alignment h = Qt::AlignLeft;
    if (alignment == TAlignment::taRightJustify)
        h = Qt::AlignRight;
    else if (alignment == TAlignment::taCenter)
        h = Qt::AlignHCenter;
    setAlignment(h | Qt::AlignVCenter);
}

void TNumEdit::SetMasked(bool masked)
{
    setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

TColor TNumEdit::Color() const
{
    return QColorToTColor(palette().color(QPalette::Base));
}

void TNumEdit::SetColor(TColor color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Resolve(color));
    setPalette(pal);
}

TColor TNumEdit::FontColor() const
{
    return QColorToTColor(palette().color(QPalette::Text));
}

void TNumEdit::SetFontColor(TColor color)
{
    SetTextColor(Resolve(color));
}

QColor TNumEdit::Resolve(TColor c) const
{
    return ColorToQColor(c, QApplication::palette(this));
}

void TNumEdit::SetTextColor(const QColor& color)
{
    if (palette().color(QPalette::Text) == color)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

bool TNumEdit::ShowsLeadingChar() const
{
    // True only when leadingChar_ sorts after a single space, so the default " " and an empty
    // string are never shown.
    return QString::compare(leadingChar_, QStringLiteral(" "), Qt::CaseSensitive) > 0;
}

int TNumEdit::SelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int TNumEdit::CommaCountOfMoney(const DecimalNumber& n) const
{
    return controls::CommaCnt(controls::GroupDigits(n.digits));
}

void TNumEdit::ApplyValue(const DecimalNumber& value)
{
    value_ = value;
    QString s;
    bool minus = false;
    QColor color = plusColor_;
    // Zero reaches this block only with ZeroDisplay on, and its text is replaced below anyway. For
    // example, 1234567 with CommaFormat and leading '*' gives "1,234,567", then "*1,234,567", and
    // when negative "-*1,234,567".
    if (!value.IsZero() || zeroDisplay_) {
        minus = value.negative;
        color = minus ? Resolve(minusColor_) : plusColor_;
        s = commaFormat_ ? controls::GroupDigits(value.digits) : (value.IsZero() ? QStringLiteral("0") : value.digits);
    }
    if (ShowsLeadingChar() && !s.isEmpty())
        s.prepend(leadingChar_);
    if (minus)
        s.prepend(u'-');
    // The text for zero depends only on the sign memory: "-" or "-0" after a minus key, otherwise
    // empty or "0". The leading character never appears with zero.
    if (value.IsZero()) {
        if (minusEntered_) {
            s = zeroDisplay_ ? QStringLiteral("-0") : QStringLiteral("-");
            color = Resolve(minusColor_);
        } else {
            s = zeroDisplay_ ? QStringLiteral("0") : QString();
            color = plusColor_;
        }
    }
    setText(s);
    SetTextColor(color);
    if (partChange_)
        setCursorPosition(std::clamp(caretPos_, 0, int(text().size())));
    else
        end(false);
}

void TNumEdit::KeyPress(QChar key)
{
    if (key >= u'0' && key <= u'9') {
        if (isReadOnly())
            return;
        // Typing over any selection replaces the whole number, whatever part was selected, and
        // clears the sign memory.
        if (hasSelectedText()) {
            value_ = DecimalNumber();
            minusEntered_ = false;
        }
        DecimalNumber n;
        if (value_.IsZero() && !minusEntered_) {
            DecimalNumber::Parse(QString(key), n);
            // After the digit, also when a leading character goes in front of
            // it: else the next digit would land before this one.
            caretPos_ = 1 + (ShowsLeadingChar() ? int(leadingChar_.size()) : 0);
        } else {
            // Example with CommaFormat: "234" with the caret at 3, typing 5, gives "2345", shown
            // as "2,345". The comma count rose from 0 to 1, so the caret moves 2 to position 5,
            // after the 5.
            const int caret = SelStart();
            QString t = text();
            t.insert(caret, key);
            n = NumberOf(t);
            caretPos_ = caret + 1;
            if (commaFormat_ && CommaCountOfMoney(n) != controls::CommaCnt(text()))
                caretPos_ = caret + 2;
            // The first digit after a lone minus sign brings the leading
            // character in with it ("-" becomes "-*5"): the caret belongs
            // behind the digit, not between the two.
            if (value_.IsZero() && !n.IsZero() && ShowsLeadingChar())
                caretPos_ += int(leadingChar_.size());
        }
        // A digit that would go past MaxDegits beeps and leaves value, text and caret as they
        // were.
        if (WithinLimit(n))
            ApplyValue(n);
        else
            controls::Beep();
        return;
    }
    if (key == u'-') {
        if (isReadOnly())
            return;
        if (!canNegative_) {
            controls::Beep();
            return;
        }
        // The sign memory flips on every minus key, also on non-zero values. Negated keeps zero
        // non-negative, so on zero only the memory shows the sign.
        minusEntered_ = !minusEntered_;
        // This is one past the old text length, and ApplyValue clamps it to the new end, so the
        // caret ends after the number whichever way the sign went.
        caretPos_ = int(text().size()) + 1;
        ApplyValue(value_.Negated());
        return;
    }
    if (key == u'\r' && enterFocusMove_ && window() != this)
        focusNextPrevChild(true);
}

void TNumEdit::Backspace()
{
    // Works on one character before the selection start or the caret. "1,234" with the caret at 5
    // loses the 4 and gives 123; the comma is gone, so the caret goes back 2 to 3. The caret never
    // goes before position 1.
    const int caret = SelStart();
    const QString t = text();
    QString d = t;
    if (caret > 0)
        d.remove(caret - 1, 1);
    const DecimalNumber n = NumberOf(d);
    caretPos_ = (commaFormat_ && CommaCountOfMoney(n) != controls::CommaCnt(t)) ? caret - 2 : caret - 1;
    if (caretPos_ < 1)
        caretPos_ = 1;
    ApplyValue(n);
}

void TNumEdit::Delete()
{
    // Deleting the 1 of "1,234" at caret 0 gives 234 and loses the comma. The caret would then go
    // to -1, so it is held at 0.
    const int caret = SelStart();
    const QString t = text();
    QString d = t;
    if (caret < t.size())
        d.remove(caret, 1);
    const DecimalNumber n = NumberOf(d);
    caretPos_ = (commaFormat_ && CommaCountOfMoney(n) != controls::CommaCnt(t)) ? caret - 1 : caret;
    if (caretPos_ < 0)
        caretPos_ = 0;
    ApplyValue(n);
}

bool TNumEdit::event(QEvent* e)
{
    // The edit wants Enter and Escape itself, so a window shortcut on them
    // (a Cancel button's Escape) stays quiet while the edit has the focus.
    if (e->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
        if (!isReadOnly())
            Backspace();
        e->accept();
        return;
    case Qt::Key_Delete:
        if (!isReadOnly())
            Delete();
        e->accept();
        return;
    case Qt::Key_Home:
        if (!partChange_) {
            end(false);
            e->accept();
            return;
        }
        break;
    case Qt::Key_Left:
        if (!partChange_) {
            e->accept();
            return;
        }
        break;
    default:
        break;
    }

    // A keyDown handler may delete the edit, or accept the event to consume the key. The event is
    // marked ignored first so that an accept can be seen.
    QPointer<TNumEdit> self(this);
    e->ignore();
    emit keyDown(e);
    if (!self || e->isAccepted())
        return;

    e->accept();
    // Any key with a character goes to KeyPress, which swallows what it does not use. Only keys
    // without one, such as the arrows, reach the base edit.
    const QChar ch = CharacterOf(e);
    if (!ch.isNull()) {
        KeyPress(ch);
        return;
    }
    if (ChangesTextDirectly(e))
        return;
    QLineEdit::keyPressEvent(e);
}

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    const int cursor = cursorPosition();
    const int selStart = selectionStart();
    const int selLength = int(selectedText().size());
    QLineEdit::focusInEvent(e);
    if (autoSelect_) {
        selectAll();
    } else {
        // The base edit selects everything on Tab; without AutoSelect the
        // caret and selection stay as they were.
        if (selStart >= 0 && selLength > 0)
            setSelection(selStart, selLength);
        else
            setCursorPosition(cursor);
        if (!partChange_)
            end(false);
    }
    if (changeColor_)
        SetColor(enterColor_);
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    if (changeColor_)
        SetColor(exitColor_);
    QLineEdit::focusOutEvent(e);
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    // Buttons other than the left one are swallowed, so neither a middle-button paste nor a
    // context menu happens.
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    if (!partChange_)
        end(false);
    if (hasFocus()) {
        // Inside a focused edit a press neither moves the caret nor starts a selection.
        pressPassedOn_ = false;
        e->accept();
        return;
    }
    // The focus policy does not take the focus on a click, so the edit takes it here. Only this
    // focusing press reaches the base edit, and pressPassedOn_ lets the move and release of the
    // same press follow it.
    setFocus(Qt::MouseFocusReason);
    pressPassedOn_ = true;
    QLineEdit::mousePressEvent(e);
    if (!partChange_)
        end(false);
}

void TNumEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (pressPassedOn_ && partChange_)
        QLineEdit::mouseMoveEvent(e);
    else
        e->accept();
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* e)
{
    // Other buttons stop here: the middle button would paste the selection.
    if (e->button() == Qt::LeftButton && pressPassedOn_)
        QLineEdit::mouseReleaseEvent(e);
    else
        e->accept();
    if (e->button() == Qt::LeftButton)
        pressPassedOn_ = false;
}

void TNumEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Composed text arrives as if typed, character by character.
    const QString committed = e->commitString();
    // Preedit text is never shown; only committed characters count, each going through the same
    // rules as a typed key.
    for (QChar c : committed)
        KeyPress(c);
    e->accept();
}
