/*
 * Builds the retry dialog for a payment that has not completed: a red "内容" label, a read-only memo
 * of details, a blinking warning, a back button and a "もう一度決済" button that shows the wallet's
 * picture. Each showing sets the back caption from PlainBackCaption. When NoRetry is set it hides
 * the retry button and centres the back one. It also fits the memo to its wrapped lines, moving
 * the warning and buttons up and shortening the dialog by the same amount. The retry button sets
 * RetryRequested and sends the amount to the customer display again. Escape and close requests are
 * refused until a button is pressed.
 */
#include "ConfirmRetry.h"

#include "ControlAccess.h"
#include "CustomerDisplay.h"
#include "OperatorChoiceLog.h"
#include "Pictures.h"
#include "Velumo.h"
#include "WalletTable.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace {

const QString kScreenName = QStringLiteral("リトライ画面");
// The client size with the memo at its full kMemoHeight; FormShow subtracts whatever the memo
// gives up.
constexpr int kClientWidth = 585;
constexpr int kClientHeight = 524;
constexpr int kMemoHeight = 280;

QFont PixelFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void MakeRed(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    widget->setPalette(palette);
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
    Label1->setGeometry(22, 16, 40, 19);
    MakeRed(Label1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(22, 41, 539, kMemoHeight);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setFont(PixelFont(19));

    BlinkLabel1 = NewBlinkLabel(this, QStringLiteral("BlinkLabel1"), QStringLiteral("決済が完了していません！"));
    BlinkLabel1->setGeometry(0, 344, kClientWidth, 24);
    BlinkLabel1->setFont(PixelFont(24));
    SetBlinkFontColour(BlinkLabel1, Qt::red);

    plButton1 = NewPlButton(this, QStringLiteral("plButton1"), QStringLiteral("前画面へ戻る"));
    plButton1->setGeometry(22, 386, 177, 119);
    plButton1->setFocusPolicy(Qt::NoFocus);
    OnButtonClick(plButton1, this, [this] { plButton1Click(); });

    plButton2 = NewPlButton(this, QStringLiteral("plButton2"), QStringLiteral("もう一度決済"));
    plButton2->setGeometry(384, 386, 177, 119);
    OnButtonClick(plButton2, this, [this] { plButton2Click(); });
    // When the wallet has no picture, the retry button keeps its default look.
    const QImage picture = LoadPicture(WalletTable[walletIndex].bitmapName);
    if (!picture.isNull())
        SetButtonPicture(plButton2, picture);
}

// Counts the memo's lines after word wrap. For example, "A\nB\n" splits into "A", "B" and a final
// "", which gives 2 lines, while "A\n\nB" gives 3 because the inner empty line counts.
int TfrmConfirmRetry::MemoLineCount() const
{
    // Laid out as the memo shows it: each paragraph wraps at the memo's width.
    const qreal width =
        Memo1->width() - 2 * Memo1->frameWidth() - 2 * Memo1->document()->documentMargin();
    int lines = 0;
    const QStringList paragraphs = Memo1->toPlainText().split(QLatin1Char('\n'));
    for (int i = 0; i < paragraphs.size(); ++i) {
        const QString& paragraph = paragraphs[i];
        if (paragraph.isEmpty()) {
            // A final empty line is no line of text.
            if (i + 1 < paragraphs.size())
                ++lines;
            continue;
        }
        QTextLayout layout(paragraph, Memo1->font());
        layout.beginLayout();
        // Each line made at the memo's width takes as much text as fits, so a long paragraph adds
        // one count per wrapped line; an invalid line means the paragraph's text is used up.
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

void TfrmConfirmRetry::showEvent(QShowEvent* event)
{
    // The sizes are fixed before the base class shows the dialog, so the first paint already has
    // the final layout.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmConfirmRetry::FormShow()
{
    SetButtonCaption(plButton1, PlainBackCaption ? QStringLiteral("戻る") : QStringLiteral("小計画面に戻る"));
    if (NoRetry) {
        plButton2->hide();
        // Falls back to width() while the frame size is not yet known. With 585 and a 177-wide
        // button, the x is 292 - 88 = 204.
        const int outerWidth = frameGeometry().width() > 0 ? frameGeometry().width() : width();
        plButton1->move((outerWidth - 1) / 2 - (plButton1->width() - 1) / 2, plButton1->y());
    }
    const int n = MemoLineCount();
    // Allows 20 px per line for up to 16 lines; more lines keep the full 280. For 5 lines, h =
    // 100, d = 180, the buttons go to y 206 and the dialog becomes 344 high.
    const int h = n <= 16 ? 20 * n : kMemoHeight;
    const int d = kMemoHeight - h;
    Memo1->resize(Memo1->width(), h);
    // Positions are worked out from the constructor's fixed y values, not the current ones, so
    // repeated showings do not add up their shifts.
    BlinkLabel1->move(BlinkLabel1->x(), 344 - d);
    plButton1->move(plButton1->x(), 386 - d);
    plButton2->move(plButton2->x(), 386 - d);
    setFixedSize(kClientWidth, kClientHeight - d);
}

void TfrmConfirmRetry::plButton1Click()
{
    CloseAllowed = true;
    LogOperatorChoice(kScreenName, ButtonCaption(plButton1));
    done(QDialog::Rejected);
}

void TfrmConfirmRetry::plButton2Click()
{
    LogOperatorChoice(kScreenName, ButtonCaption(plButton2));
    // The choice is logged before the flags are set; CloseAllowed lets done() through the close
    // guards.
    RetryRequested = true;
    CloseAllowed = true;
    done(QDialog::Accepted);
    // Uses the payment dialog's wallet, port, amount and flag; nothing is posted when there is no
    // payment dialog.
    if (frmVelumo)
        PostToCustomerDisplay(
            DisplayAmountUrl(WalletTable[frmVelumo->WalletIndex].walletCode.toString(), frmVelumo->LocalServerPort),
            DisplayRepostBody(frmVelumo->Amount, frmVelumo->DisplayFlag));
}

void TfrmConfirmRetry::reject()
{
    // Escape must not stand in for a choice.
    if (CloseAllowed)
        QDialog::reject();
}

// The close button and close() are refused, like Escape, until a button has set CloseAllowed.
void TfrmConfirmRetry::closeEvent(QCloseEvent* event)
{
    if (CloseAllowed)
        event->accept();
    else
        event->ignore();
}
