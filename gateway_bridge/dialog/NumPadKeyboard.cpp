/*
 * Lays out a 4×4 grid of tool buttons as a number pad; a click sends a made-up key press and
 * release to whichever widget has the focus in the pad's own window. The constructor registers
 * each key with its cell and span, resizeEvent recomputes every button's geometry from the pad's
 * size, and paintEvent fills the background with a vertical gradient.
 */
#include "dialog/NumPadKeyboard.h"

#include "controls/ControlTypes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int kRows = 4;
constexpr int kColumns = 4;
constexpr int kMargin = 6;
constexpr int kGap = 4;

QString KeyName(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
        return QStringLiteral("KeyBackspace");
    case Qt::Key_Minus:
        return QStringLiteral("KeyMinus");
    case Qt::Key_Enter:
        return QStringLiteral("KeyEnter");
    default:
        // Digit keys are consecutive from Qt::Key_0, so Key_7 minus Key_0 is 7 and gives "Key7".
        return QStringLiteral("Key") + QChar(u'0' + (key - Qt::Key_0));
    }
}

} // namespace

NumPadKeyboard::NumPadKeyboard(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The number block of a keyboard, with the keys this pad needs.
    AddKey(Qt::Key_7, QStringLiteral("7"), QStringLiteral("7"), 0, 0);
    AddKey(Qt::Key_8, QStringLiteral("8"), QStringLiteral("8"), 0, 1);
    AddKey(Qt::Key_9, QStringLiteral("9"), QStringLiteral("9"), 0, 2);
    AddKey(Qt::Key_Backspace, QStringLiteral("C"), QStringLiteral("\b"), 0, 3);
    AddKey(Qt::Key_4, QStringLiteral("4"), QStringLiteral("4"), 1, 0);
    AddKey(Qt::Key_5, QStringLiteral("5"), QStringLiteral("5"), 1, 1);
    AddKey(Qt::Key_6, QStringLiteral("6"), QStringLiteral("6"), 1, 2);
    AddKey(Qt::Key_Minus, QStringLiteral("-"), QStringLiteral("-"), 1, 3);
    AddKey(Qt::Key_1, QStringLiteral("1"), QStringLiteral("1"), 2, 0);
    AddKey(Qt::Key_2, QStringLiteral("2"), QStringLiteral("2"), 2, 1);
    AddKey(Qt::Key_3, QStringLiteral("3"), QStringLiteral("3"), 2, 2);
    // Enter fills rows 2 and 3 of the last column, beside 0, which fills columns 0 to 2 of the
    // bottom row.
    AddKey(Qt::Key_Enter, QStringLiteral("決定"), QStringLiteral("\r"), 2, 3, 2, 1);
    AddKey(Qt::Key_0, QStringLiteral("0"), QStringLiteral("0"), 3, 0, 1, 3);
}

QToolButton* NumPadKeyboard::KeyButton(int key) const
{
    for (const Key& k : keys_)
        if (k.key == key)
            return k.button;
    return nullptr;
}

void NumPadKeyboard::AddKey(int key, const QString& caption, const QString& text, int row, int column, int rowSpan,
                            int columnSpan)
{
    auto* button = new QToolButton(this);
    button->setObjectName(KeyName(key));
    button->setText(caption);
    button->setFocusPolicy(Qt::NoFocus);
    // The key and text are captured by value, so each button sends its own key; the text is what
    // the event carries, "\b" for Backspace and "\r" for Enter.
    connect(button, &QToolButton::clicked, this, [this, key, text] { SendKey(key, text); });
    keys_.push_back({button, key, row, column, rowSpan, columnSpan});
}

void NumPadKeyboard::SendKey(int key, const QString& text)
{
    QPointer<QWidget> target = QApplication::focusWidget();
    // With no focused widget, or the focus in another top-level window, the click does nothing.
    if (!target || target->window() != window())
        return;
    // Keys of the number block carry the keypad flag, as a keyboard sends
    // them; the minus key is told apart from the main keyboard's by it.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeypadModifier, text);
    QApplication::sendEvent(target, &press);
    // The press may delete the target, for example an Enter that closes its dialog; the QPointer
    // is null then, and no release is sent.
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeypadModifier, text);
    QApplication::sendEvent(target, &release);
}

void NumPadKeyboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceKeys();
}

void NumPadKeyboard::PlaceKeys()
{
    // Each cell is the room left after the margins and gaps, divided by the count: a width of 200
    // gives (200 - 12 - 12) / 4 = 44.
    const int cellWidth = (width() - 2 * kMargin - (kColumns - 1) * kGap) / kColumns;
    const int cellHeight = (height() - 2 * kMargin - (kRows - 1) * kGap) / kRows;
    // A spanning key covers its cells plus the gaps between them: Enter, two rows high, is 2 *
    // cellHeight + kGap tall.
    for (const Key& k : keys_)
        k.button->setGeometry(kMargin + k.column * (cellWidth + kGap), kMargin + k.row * (cellHeight + kGap),
                              k.columnSpan * cellWidth + (k.columnSpan - 1) * kGap,
                              k.rowSpan * cellHeight + (k.rowSpan - 1) * kGap);
}

void NumPadKeyboard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, ColorToQColor(clGray, palette()));
    gradient.setColorAt(1, ColorToQColor(clSilver, palette()));
    p.fillRect(rect(), gradient);
}
