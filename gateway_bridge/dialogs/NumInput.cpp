/*
 * Runs the keypad dialog in one of two modes chosen by InputMode before showing. Each showing runs
 * FormShow, which sets the title, the panel text, the digit limit and the masking for the mode.
 * The on-screen keypad and the keyboard both feed NumEdit1, where Enter or F10 clicks "決定" and F1
 * clicks "戻る". "決定" checks the entry and writes it into the payment dialog, either as Amount (then
 * notifying the customer display) or as RefundPassCode. Both buttons close with CloseForm, and
 * Escape does nothing.
 */
#include "dialogs/NumInput.h"

#include "dialogs/ModalForm.h"
#include "dialog/Notices.h"
#include "dialog/NumPadKeyboard.h"
#include "dialog/Velumo.h"
#include "controls/NumEdit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Nine digits stay at or below 999,999,999, under the 32-bit limit of 2,147,483,647.
constexpr int kAmountDigits = 9;
constexpr int kPasswordDigits = 12;
constexpr int kDigitPixels = 27;
// The password shows as bullets, which this desktop's fonts draw wider than
// digits: at this size all twelve fit the field.
constexpr int kBulletPixels = 18;

QFont PixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// No focus and no auto-default: clicks leave the focus in NumEdit1, and Enter reaches
// NumEdit1KeyDown instead of pressing a button.
QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

// A key presses a button only where a mouse could: a hidden or disabled button is skipped.
bool Usable(const QPushButton* button)
{
    return button->isVisible() && button->isEnabled();
}

} // namespace

// Checks run in order, with the sign of `original` choosing the sale or refund rules. For example,
// original 1000 and entered 1500 is over the payment; original -1000 and entered -1500 is over the
// refund; original -1000 and entered -500 passes with an empty text.
QString CheckChangedAmount(int64_t entered, int32_t original)
{
    if (entered == 0)
        return QStringLiteral("0円は指定できません。");
    if (original >= 0 && entered > original)
        return QStringLiteral("支払金額を超える額を指定できません。");
    if (original >= 0 && entered < 0)
        return QStringLiteral("支払はプラスの金額を入力してください。");
    if (original < 0 && entered < original)
        return QStringLiteral("返金額を超える額を指定できません。");
    if (original < 0 && entered > 0)
        return QStringLiteral("返金はマイナスの金額を入力してください。");
    return QString();
}

TfrmNumInput::TfrmNumInput(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmNumInput"));
    setWindowTitle(QStringLiteral("金額変更"));
    // No close box: the ways out are the dialog's own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(645, 301);
    setFont(PixelFont(QStringLiteral("Tahoma"), 13));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    btn1 = NewButton(this, "btn1", QStringLiteral("戻る"), QRect(24, 229, 89, 43));
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    btn2 = NewButton(this, "btn2", QStringLiteral("決定"), QRect(280, 229, 89, 43));
    connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });

    pnl1 = new QLabel(QStringLiteral("金額"), this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setGeometry(24, 31, 129, 41);
    pnl1->setAlignment(Qt::AlignCenter);
    pnl1->setFont(PixelFont(QStringLiteral("ＭＳ Ｐゴシック"), 25));
    pnl1->setAutoFillBackground(true);
    QPalette panelPalette = pnl1->palette();
    panelPalette.setColor(QPalette::Window, ColorToQColor(clMedGray, panelPalette));
    pnl1->setPalette(panelPalette);

    TouchKeyboard1 = new NumPadKeyboard(this);
    TouchKeyboard1->setObjectName(QStringLiteral("TouchKeyboard1"));
    // The keypad fills the right 260 pixels of the window from top to bottom, starting at x = 385.
    TouchKeyboard1->setGeometry(645 - 260, 0, 260, 301);

    NumEdit1 = new TNumEdit(this);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setGeometry(168, 30, 201, 41);
    NumEdit1->setFont(PixelFont(QStringLiteral("Tahoma"), kDigitPixels));
    NumEdit1->SetLeadingChar(QStringLiteral(" "));
    NumEdit1->SetZeroDisplay(true);
    NumEdit1->SetExitColor(clWindow);
    NumEdit1->setText(QStringLiteral("0"));
    connect(NumEdit1, &TNumEdit::keyDown, this, [this](QKeyEvent* event) { NumEdit1KeyDown(event); });
    // Read out as "金額" or "返金PW", whichever the panel says for this showing.
    pnl1->setBuddy(NumEdit1);
}

void TfrmNumInput::setVisible(bool visible)
{
    // Configured before it appears, so the first frame already shows this mode's texts. The focus
    // is set after every showing so that keys go to NumEdit1.
    if (visible && !isVisible()) {
        FormShow();
        CentreOnScreen(this);
    }
    QDialog::setVisible(visible);
    if (visible)
        NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TfrmNumInput::FormShow()
{
    if (InputMode == AmountMode) {
        setWindowTitle(QStringLiteral("金額変更"));
        pnl1->setText(QStringLiteral("金額"));
        NumEdit1->SetMaxDegits(kAmountDigits);
        NumEdit1->SetZeroDisplay(true);
        NumEdit1->SetMasked(false);
        NumEdit1->setFont(PixelFont(QStringLiteral("Tahoma"), kDigitPixels));
        // A fresh "0" appears only when the payment dialog exists and its OriginalAmount is
        // nonzero; otherwise the field keeps its previous text.
        if (frmVelumo && frmVelumo->OriginalAmount != 0)
            NumEdit1->setText(QStringLiteral("0"));
    } else if (InputMode == PasswordMode) {
        setWindowTitle(QStringLiteral("返金パスワード入力"));
        pnl1->setText(QStringLiteral("返金PW"));
        NumEdit1->SetMaxDegits(kPasswordDigits);
        NumEdit1->SetZeroDisplay(false);
        // Someone may be watching the counter: the password shows as bullets.
        NumEdit1->SetMasked(true);
        NumEdit1->setFont(PixelFont(QStringLiteral("Tahoma"), kBulletPixels));
        // The password starts empty at each showing; an empty password is refused by "決定".
        NumEdit1->setText(QString());
    }
}

void TfrmNumInput::btn1Click()
{
    NumEdit1->setFocus(Qt::OtherFocusReason);
    CloseForm(this);
}

void TfrmNumInput::btn2Click()
{
    NumEdit1->setFocus(Qt::OtherFocusReason);
    // Without a payment dialog there is nowhere to write, so "決定" leaves the dialog open.
    if (!frmVelumo)
        return;
    if (InputMode == AmountMode) {
        // Nine digits at most, so the value always fits the 32-bit amount.
        const int64_t entered = NumEdit1->Value();
        const QString refusal = CheckChangedAmount(entered, frmVelumo->OriginalAmount);
        if (!refusal.isEmpty()) {
            ShowMessageBox(this, refusal);
            return;
        }
        // The nine-digit limit keeps this narrowing within range.
        frmVelumo->Amount = int32_t(entered);
        frmVelumo->NotifyCustomerDisplay();
        CloseForm(this);
    } else if (InputMode == PasswordMode) {
        // The dialog stays open after a refusal so the operator can key again.
        if (NumEdit1->text().isEmpty()) {
            ShowMessageBox(this, QStringLiteral("返品パスワードを入力してください。"));
            return;
        }
        frmVelumo->RefundPassCode = NumEdit1->text();
        CloseForm(this);
    }
}

void TfrmNumInput::NumEdit1KeyDown(QKeyEvent* event)
{
    // Enter or F10 means "決定" and F1 means "戻る"; these keys are accepted even when their button is
    // unusable.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F10:
        event->accept();
        if (Usable(btn2))
            btn2->click();
        return;
    case Qt::Key_F1:
        event->accept();
        if (Usable(btn1))
            btn1->click();
        return;
    case Qt::Key_Minus:
        // The number block's minus; its character still reaches the edit and
        // flips the sign there, so a password keeps its sign.
        if ((event->modifiers() & Qt::KeypadModifier) && InputMode == PasswordMode) {
            NumEdit1->SetValue(-NumEdit1->Value());
            NumEdit1->setText(NumEdit1->ValueText());
        }
        return;
    default:
        return;
    }
}

void TfrmNumInput::reject()
{
    // Escape and the window's close command are no answer here.
}
