/*
 * Runs the keypad dialog and judges its amount changes. InputMode is set before the dialog is
 * shown, and FormShow uses it to pick the title, echo mode and validator. Pressing 決定 either
 * checks the entry with CheckChangedAmount against the running dialog's OriginalAmount, or stores
 * the entry as RefundPassCode. An accepted amount is written to frmVelumo->Amount and sent to the
 * customer display. Return, Enter, F10 and F1 reach the buttons through an event filter on the
 * edit.
 */
#include "NumInput.h"

#include "Notices.h"
#include "Velumo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

// The first failing rule wins. With original 1000, entries of 1500 and -200 are refused and 800
// passes. With original -500, entries of -600 and 300 are refused and -300 passes. With original
// 0, every entry is refused.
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

// Minimal until the keypad dialog is built: a plain edit stands in for the
// numeric edit and its on-screen pad.
TfrmNumInput::TfrmNumInput(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmNumInput"));
    setWindowTitle(QStringLiteral("金額変更"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(645, 301);

    btn1 = new QPushButton(QStringLiteral("戻る"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(24, 229, 89, 43);
    // The buttons never take focus, so keystrokes stay in NumEdit1 where the filter handles them;
    // turning autoDefault off keeps Enter from pressing a button by itself.
    btn1->setFocusPolicy(Qt::NoFocus);
    btn1->setAutoDefault(false);
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });

    btn2 = new QPushButton(QStringLiteral("決定"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setGeometry(280, 229, 89, 43);
    btn2->setFocusPolicy(Qt::NoFocus);
    btn2->setAutoDefault(false);
    connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });

    pnl1 = new QLabel(QStringLiteral("金額"), this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setGeometry(24, 31, 129, 41);

    NumEdit1 = new QLineEdit(QStringLiteral("0"), this);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setGeometry(168, 30, 201, 41);
    NumEdit1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NumEdit1->installEventFilter(this);
}

void TfrmNumInput::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmNumInput::FormShow()
{
    if (InputMode == 0) {
        setWindowTitle(QStringLiteral("金額変更"));
        pnl1->setText(QStringLiteral("金額"));
        NumEdit1->setEchoMode(QLineEdit::Normal);
        // Nine digits at most, so the value cast to int32_t when it is accepted fits.
        NumEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), NumEdit1));
        if (frmVelumo && frmVelumo->OriginalAmount != 0)
            NumEdit1->setText(QStringLiteral("0"));
    } else if (InputMode == 1) {
        setWindowTitle(QStringLiteral("返金パスワード入力"));
        pnl1->setText(QStringLiteral("返金PW"));
        // A password is never shown in the clear.
        NumEdit1->setEchoMode(QLineEdit::Password);
        NumEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,12}")), NumEdit1));
        NumEdit1->setText(QString());
    }
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TfrmNumInput::btn1Click()
{
    NumEdit1->setFocus(Qt::OtherFocusReason);
    // done is called directly because reject is overridden to do nothing.
    done(QDialog::Rejected);
}

void TfrmNumInput::btn2Click()
{
    NumEdit1->setFocus(Qt::OtherFocusReason);
    // Without a running payment dialog, 決定 does nothing and the keypad stays open.
    if (!frmVelumo)
        return;
    if (InputMode == 0) {
        // An empty or lone "-" text converts to 0 and is refused as a zero amount.
        const int64_t entered = NumEdit1->text().toLongLong();
        const QString refusal = CheckChangedAmount(entered, frmVelumo->OriginalAmount);
        if (!refusal.isEmpty()) {
            ShowMessageBox(this, refusal);
            return;
        }
        frmVelumo->Amount = int32_t(entered);
        frmVelumo->NotifyCustomerDisplay();
        done(QDialog::Accepted);
    } else if (InputMode == 1) {
        if (NumEdit1->text().isEmpty()) {
            ShowMessageBox(this, QStringLiteral("返品パスワードを入力してください。"));
            return;
        }
        frmVelumo->RefundPassCode = NumEdit1->text();
        done(QDialog::Accepted);
    }
}

// QDialog's Escape key also calls reject, so Escape leaves the dialog open.
void TfrmNumInput::reject()
{
    // No close box: the ways out are "戻る" and "決定".
}

bool TfrmNumInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F10:
            if (btn2->isVisible() && btn2->isEnabled())
                btn2Click();
            // The key is consumed even when its button is hidden or disabled.
            return true;
        case Qt::Key_F1:
            if (btn1->isVisible() && btn1->isEnabled())
                btn1Click();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
