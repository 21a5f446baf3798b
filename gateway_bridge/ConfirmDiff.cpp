/*
 * Builds the dialog that asks whether to go on with a refund whose amount differs from the sale
 * amount: a message, two read-only amount fields under blue captions, and a back and an execute
 * button. Neither Escape nor a close request ends the dialog until one of the two buttons has set
 * CloseAllowed. "前画面へ戻る" ends it Rejected; "実行" also sets ExecuteChosen and ends it Accepted. Both
 * log the operator's choice under the screen name first.
 */
#include "ConfirmDiff.h"

#include "ControlAccess.h"
#include "OperatorChoiceLog.h"
#include "controls/BlinkLabel.h"
#include "controls/plButton.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString kScreenName = QStringLiteral("売上金額との相違確認画面");

// Sizes are set in pixels, not points, so the fixed geometry below stays matched to the text
// whatever the screen's DPI.
QFont PixelFont(int pixels)
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(pixels);
    return font;
}

// A centred caption on a filled background; setAutoFillBackground is needed or the Window colour
// would not be painted.
QLabel* NewPanel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* panel = new QLabel(caption, parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFont(PixelFont(25));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0xA0, 0xE9)); // $E9A000 is blue-green-red
    panel->setPalette(palette);
    return panel;
}

// Read-only and right-aligned, so an amount can be shown but not edited, with its digits lined up
// at the right.
QLineEdit* NewAmountField(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setFont(PixelFont(29));
    return edit;
}

} // namespace

TfrmConfirmDiff::TfrmConfirmDiff(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConfirmDiff"));
    setWindowTitle(QStringLiteral("売上金額との相違確認"));
    // CustomizeWindowHint with only the title hint leaves the title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(528, 417);
    setFont(PixelFont(27));

    Label3 = new QLabel(QStringLiteral("売上時の金額と違いますが、\n返金処理をしてもよろしいですか？\n"
                                       "※実行した場合、売上金額が返金されます。"),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(24, 24, 479, 89);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setFont(PixelFont(24));

    pnl1 = NewPanel(this, "pnl1", QStringLiteral("売上金額"), QRect(24, 138, 150, 41));
    edt1 = NewAmountField(this, "edt1", QRect(191, 139, 312, 41));
    pnl2 = NewPanel(this, "pnl2", QStringLiteral("返金額"), QRect(24, 210, 150, 41));
    edt2 = NewAmountField(this, "edt2", QRect(191, 211, 312, 41));

    plButton1 = NewPlButton(this, QStringLiteral("plButton1"), QStringLiteral("前画面へ戻る"));
    plButton1->setGeometry(24, 279, 177, 119);
    // The back button never takes keyboard focus, so a key press cannot trigger it through focus.
    plButton1->setFocusPolicy(Qt::NoFocus);
    OnButtonClick(plButton1, this, [this] { plButton1Click(); });

    plButton2 = NewPlButton(this, QStringLiteral("plButton2"), QStringLiteral("実行"));
    plButton2->setGeometry(326, 279, 177, 119);
    OnButtonClick(plButton2, this, [this] { plButton2Click(); });
}

void TfrmConfirmDiff::plButton1Click()
{
    // CloseAllowed is set before done(), so any close or reject that follows is let through.
    CloseAllowed = true;
    LogOperatorChoice(kScreenName, ButtonCaption(plButton1));
    done(QDialog::Rejected);
}

void TfrmConfirmDiff::plButton2Click()
{
    ExecuteChosen = true;
    CloseAllowed = true;
    LogOperatorChoice(kScreenName, ButtonCaption(plButton2));
    done(QDialog::Accepted);
}

// Escape arrives here; it is ignored until a button has been pressed.
void TfrmConfirmDiff::reject()
{
    if (CloseAllowed)
        QDialog::reject();
}

// A window close is refused the same way until a button has set CloseAllowed.
void TfrmConfirmDiff::closeEvent(QCloseEvent* event)
{
    if (CloseAllowed)
        event->accept();
    else
        event->ignore();
}
