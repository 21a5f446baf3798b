/*
 * Shows a wait notice during a communication test, centred on its screen at each showing. The
 * dialog has no close box. Escape and the close command go to reject, which does nothing, so "中止"
 * is the operator's way out, ending the showing with mrCancel.
 */
#include "dialogs/ServiceCheck.h"

#include "dialogs/ModalForm.h"

#include <QLabel>
#include <QPushButton>

TfrmServiceCheckNow::TfrmServiceCheckNow(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmServiceCheckNow"));
    setWindowTitle(QStringLiteral("通信テスト"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(275, 148);
    // The fixed-pitch Gothic face, sized in pixels like the other dialogs.
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(16);
    setFont(font);

    Label1 = new QLabel(QStringLiteral("通信テスト中です\n暫くお待ちください"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Two lines at this desktop's font need a little more than the design's 41 pixels.
    Label1->setGeometry(0, 20, 265, 49);
    Label1->setAlignment(Qt::AlignCenter);

    Button1 = new QPushButton(QStringLiteral("中止"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(88, 93, 89, 37);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TfrmServiceCheckNow::Button1Click()
{
    CloseForm(this);
}

void TfrmServiceCheckNow::setVisible(bool visible)
{
    // Centred only when going from hidden to shown.
    if (visible && !isVisible())
        CentreOnScreen(this);
    QDialog::setVisible(visible);
}

void TfrmServiceCheckNow::reject()
{
    // Escape is no answer; "中止" is.
}
