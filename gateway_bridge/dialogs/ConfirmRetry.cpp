#include "dialogs/ConfirmRetry.h"

#include "dialog/ButtonMarks.h"
#include "dialogs/ConfirmLook.h"
#include "controls/ControlAccess.h"
#include "display/CustomerDisplay.h"
#include "dialogs/ModalForm.h"
#include "dialogs/OperatorChoiceLog.h"
#include "dialog/Pictures.h"
#include "dialog/Velumo.h"
#include "wallets/WalletTable.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace {

const QString kScreenName = QStringLiteral("リトライ画面");
constexpr int kClientWidth = 585;
constexpr int kClientHeight = 524;
// The designed layout, for a memo of its full height.
constexpr int kMemoHeight = 280;
constexpr int kWarningTop = 344;
constexpr int kButtonTop = 386;
// The tallest the memo grows to fit its text: sixteen lines of the 20 pixels
// the design's font takes. This desktop's fonts set lines wider apart, so the
// limit is kept in pixels, not in lines, and the dialog never gets taller.
constexpr int kMostFittedHeight = 320;

QFont PixelFont(int pixels)
{
    return ::PixelFont(kFixedGothic, pixels);
}

TplButton* NewBigButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                        const QImage& picture, QPoint picturePlace)
{
    TplButton* button = NewPictureButton(parent, name, caption, geometry, picture, picturePlace);
    button->Image()->SetTransParent(true);
    return button;
}

} // namespace

TfrmConfirmRetry::TfrmConfirmRetry(QWidget* owner, int walletIndex)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConfirmRetry"));
    setWindowTitle(QStringLiteral("確認"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(PixelFont(19));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    Label1 = NewBlinkLabel(this, QStringLiteral("Label1"), QStringLiteral("内容"));
    // Tall enough for the text and its shadow at this desktop's font, and
    // clear of the memo below.
    Label1->setGeometry(22, 10, 40, 30);
    Label1->SetColor(clWhite);
    Label1->SetFontColor(clRed);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(22, 41, 539, kMemoHeight);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setFont(PixelFont(19));
    // Sized to its lines at each showing; what does not fit the designed
    // height stays reachable by scrolling.
    Memo1->document()->setDocumentMargin(0);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its caption is the blinking "内容" above it, which is no buddy label.
    Memo1->setAccessibleName(QStringLiteral("内容"));

    BlinkLabel1 = NewBlinkLabel(this, QStringLiteral("BlinkLabel1"), QStringLiteral("決済が完了していません！"));
    BlinkLabel1->SetAutoSize(false);
    BlinkLabel1->SetAlignment(TAlignment::taCenter);
    BlinkLabel1->setFont(PixelFont(24));
    BlinkLabel1->SetFontColor(clRed);
    // The text's full height with its shadow; it still ends above the buttons.
    BlinkLabel1->setGeometry(0, kWarningTop, kClientWidth, 37);

    plButton1 = NewBigButton(this, "plButton1", QStringLiteral("前画面へ戻る"), QRect(22, kButtonTop, 177, 119),
                             BackMarkPicture(), QPoint(55, 5));
    plButton1->SetHasFocus(false);
    OnButtonClick(plButton1, this, [this] { plButton1Click(); });

    plButton2 = NewBigButton(this, "plButton2", QStringLiteral("もう一度決済"), QRect(384, kButtonTop, 177, 119),
                             RetryMarkPicture(), QPoint(55, 15));
    const QImage walletPicture = LoadPicture(WalletTable[walletIndex].bitmapName);
    if (!walletPicture.isNull())
        SetButtonPicture(plButton2, walletPicture);
    OnButtonClick(plButton2, this, [this] { plButton2Click(); });
}

int TfrmConfirmRetry::MemoTextHeight() const
{
    // Laid out as the memo shows it: each paragraph wraps at the memo's width,
    // each line as tall as the memo's font makes it.
    const qreal width =
        Memo1->width() - 2 * Memo1->frameWidth() - 2 * Memo1->document()->documentMargin();
    QTextOption option = Memo1->document()->defaultTextOption();
    option.setWrapMode(Memo1->wordWrapMode());
    qreal height = 0;
    const QStringList paragraphs = Memo1->toPlainText().split(QLatin1Char('\n'));
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (paragraphs[i].isEmpty() && i + 1 == paragraphs.size())
            break;
        QTextLayout layout(paragraphs[i], Memo1->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
    }
    return int(std::ceil(height));
}

void TfrmConfirmRetry::setVisible(bool visible)
{
    // Sized before it appears, so that it is centred at its final size.
    if (visible && !isVisible()) {
        // Each showing is answered by its own button: a choice made in an
        // earlier showing must not let Escape or the close command end this one.
        CloseAllowed = false;
        // The window is made first, so that its frame counts in the outer width.
        create();
        FormShow();
        CentreOnScreen(this);
    }
    QDialog::setVisible(visible);
}

void TfrmConfirmRetry::FormShow()
{
    SetButtonCaption(plButton1, PlainBackCaption ? QStringLiteral("戻る") : QStringLiteral("小計画面に戻る"));
    if (NoRetry) {
        plButton2->hide();
        const int outerWidth = frameGeometry().width();
        plButton1->move((outerWidth - 1) / 2 - (plButton1->width() - 1) / 2, plButton1->y());
    }
    // Notices are added at the end; the operator reads from the top.
    Memo1->moveCursor(QTextCursor::Start);
    // The memo keeps one pixel below its last line free; without it the
    // last line counts as cut and a scroll bar appears.
    const int text = MemoTextHeight();
    const int needed = text > 0 ? text + 1 : 0;
    const bool fits = needed <= kMostFittedHeight;
    const int h = fits ? needed : kMemoHeight;
    // Sized to its text the memo has nothing to scroll; a scroll bar left over
    // from before it was laid out would only narrow it and wrap its lines anew.
    Memo1->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    const int d = kMemoHeight - h;
    Memo1->resize(Memo1->width(), h);
    BlinkLabel1->move(BlinkLabel1->x(), kWarningTop - d);
    plButton1->move(plButton1->x(), kButtonTop - d);
    plButton2->move(plButton2->x(), kButtonTop - d);
    setFixedSize(kClientWidth, kClientHeight - d);
}

void TfrmConfirmRetry::plButton1Click()
{
    CloseAllowed = true;
    LogOperatorChoice(kScreenName, ButtonCaption(plButton1));
    CloseForm(this);
}

void TfrmConfirmRetry::plButton2Click()
{
    LogOperatorChoice(kScreenName, ButtonCaption(plButton2));
    RetryRequested = true;
    CloseAllowed = true;
    CloseForm(this);
    // The display shows the amount again at once, with its own back button
    // when it is the one that drives the payment.
    if (frmVelumo)
        PostToCustomerDisplay(
            DisplayAmountUrl(WalletTable[frmVelumo->WalletIndex].walletCode.toString(), frmVelumo->LocalServerPort),
            DisplayRepostBody(frmVelumo->Amount, frmVelumo->DisplayFlag));
}

void TfrmConfirmRetry::reject()
{
    // Escape is no choice of the operator's.
    if (CloseAllowed)
        CloseForm(this);
}

void TfrmConfirmRetry::closeEvent(QCloseEvent* event)
{
    // Closing through the window goes the way of Escape.
    if (CloseAllowed)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
