/*
 * Asks whether a refund should go ahead although its amount differs from the sale's, beside the
 * sale and refund amounts the caller fills in. Either button sets CloseAllowed, logs its caption
 * and ends the showing through CloseForm. Both buttons therefore end with mrCancel, so the caller
 * tells "実行" from "前画面へ戻る" by ExecuteChosen, not by the result. Until a button has been chosen,
 * Escape and the window's close command leave the dialog open.
 */
#include "dialogs/ConfirmDiff.h"

#include "dialog/ButtonMarks.h"
#include "dialogs/ConfirmLook.h"
#include "controls/ControlAccess.h"
#include "dialogs/ModalForm.h"
#include "dialogs/OperatorChoiceLog.h"
#include "controls/plButton.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// The log names the screen this way, e.g. "売上金額との相違確認画面で「実行」を選択しました".
const QString kScreenName = QStringLiteral("売上金額との相違確認画面");

// The local overload fixes the proportional face; the global qualifier keeps it from calling
// itself.
QFont PixelFont(int pixels)
{
    return ::PixelFont(kProportionalGothic, pixels);
}

// Amounts sit to the right like figures on a slip, in larger type than the panels' 25 pixels.
QLineEdit* NewAmountField(QWidget* parent, const char* name, const QRect& geometry)
{
    QLineEdit* edit = NewReadOnlyField(parent, name, geometry);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setFont(PixelFont(29));
    return edit;
}

// The shared picture button with a 19-pixel caption font added.
TplButton* NewBigButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                        const QImage& picture, QPoint picturePlace)
{
    TplButton* button = NewPictureButton(parent, name, caption, geometry, picture, picturePlace);
    button->setFont(PixelFont(19));
    return button;
}

} // namespace

TfrmConfirmDiff::TfrmConfirmDiff(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConfirmDiff"));
    setWindowTitle(QStringLiteral("売上金額との相違確認"));
    // Sizeable, but without a close box: the answer is one of the buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(528, 417);
    setFont(PixelFont(27));

    Label3 = new QLabel(QStringLiteral("売上時の金額と違いますが、\n返金処理をしてもよろしいですか？\n"
                                       "※実行した場合、売上金額が返金されます。"),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // Three lines at this desktop's font: taller than the design's 89 pixels,
    // around the same middle.
    Label3->setGeometry(24, 16, 479, 106);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setFont(PixelFont(24));

    // One colour fills both caption panels.
    const QColor panelColour = ColorToQColor(0xE9A000, palette());
    pnl1 = NewCaptionPanel(this, "pnl1", QStringLiteral("売上金額"), QRect(24, 138, 150, 41), panelColour);
    edt1 = NewAmountField(this, "edt1", QRect(191, 139, 312, 41));
    pnl2 = NewCaptionPanel(this, "pnl2", QStringLiteral("返金額"), QRect(24, 210, 150, 41), panelColour);
    edt2 = NewAmountField(this, "edt2", QRect(191, 211, 312, 41));
    // Each amount is read out by the panel beside it.
    pnl1->setBuddy(edt1);
    pnl2->setBuddy(edt2);

    plButton1 = NewBigButton(this, "plButton1", QStringLiteral("前画面へ戻る"), QRect(24, 279, 177, 119),
                             BackMarkPicture(), QPoint(55, 5));
    plButton1->Image()->SetTransParent(true);
    plButton1->SetHasFocus(false);
    OnButtonClick(plButton1, this, [this] { plButton1Click(); });

    plButton2 = NewBigButton(this, "plButton2", QStringLiteral("実行"), QRect(326, 279, 177, 119),
                             ExecuteMarkPicture(), QPoint(53, 9));
    OnButtonClick(plButton2, this, [this] { plButton2Click(); });
}

void TfrmConfirmDiff::setVisible(bool visible)
{
    // Centred only when going from hidden to shown, so a repeated show does not move a window the
    // operator has placed.
    if (visible && !isVisible())
        CentreOnScreen(this);
    QDialog::setVisible(visible);
}

void TfrmConfirmDiff::plButton1Click()
{
    // The flag opens reject and closeEvent, so the close below and any later Escape end the
    // showing.
    CloseAllowed = true;
    LogOperatorChoice(kScreenName, ButtonCaption(plButton1));
    CloseForm(this);
}

void TfrmConfirmDiff::plButton2Click()
{
    // ExecuteChosen is set only here, and it is the only trace of this choice the caller gets.
    ExecuteChosen = true;
    CloseAllowed = true;
    LogOperatorChoice(kScreenName, ButtonCaption(plButton2));
    CloseForm(this);
}

void TfrmConfirmDiff::reject()
{
    // Escape is no answer; it closes only after a button was chosen.
    if (CloseAllowed)
        CloseForm(this);
}

void TfrmConfirmDiff::closeEvent(QCloseEvent* event)
{
    // The close command is ignored until a button has been chosen, as Escape is in reject.
    if (CloseAllowed)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
