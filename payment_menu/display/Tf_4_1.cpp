/*
 * Builds the customer display as three full-size panels stacked on one `base` widget that is laid
 * out at the 800×480 design size and scaled to the window. `Panel1` holds the logo, `Panel2` the
 * payment view and `Panel3` the result message. Each later panel is created after the earlier
 * ones, so it covers them, and hiding both upper panels reveals the logo. `ShowPayment` fills the
 * payment view and `StartCountdown` drives `Timer2` once a second until the QR code expires.
 * `ShowResultMessage` swaps to the message and arms `Timer1`, which returns to the logo after five
 * seconds. A show from code resets everything to the idle view.
 */
#include "display/Tf_4_1.h"

#include "amount/AmountText.h"
#include "app/MenuArtwork.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

namespace {

// The label is owned by `parent` through Qt's object tree, so callers never delete it.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(alignment);
    return label;
}

// Passing no `style` leaves the panel on the inherited style sheet.
QWidget* MakePanel(QWidget* parent, const char* name, const char* style = nullptr)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setAutoFillBackground(true);
    if (style)
        panel->setStyleSheet(QLatin1String(style));
    return panel;
}

// A white row or tile standing out from the panel.
void WhiteBox(QWidget* widget, const char* border = "#d3d3d3")
{
    // An unscoped style sheet cascades to child widgets, so children must override it. With border
    // "white", the border disappears into the white background.
    widget->setStyleSheet(QStringLiteral("background: white; border: 1px solid %1;").arg(QLatin1String(border)));
}

} // namespace

Tf_4_1::Tf_4_1(QWidget* owner)
    // The display faces the customer and has nothing to type into: showing it
    // must leave the activation and the keyboard with the cashier's screen.
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // This attribute and `WindowDoesNotAcceptFocus` are both set, so showing the window neither
    // activates it nor takes keyboard input from the current window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("f_4_1"));
    setWindowTitle(QStringLiteral("Tazuna"));
    // The window starts at the design size; `resizeEvent` rescales when the real size arrives.
    resize(kDesignWidth, kDesignHeight);
    // Panels and the logo span the whole design area; child rectangles below are in design pixels
    // relative to their parent.
    const QRect whole(0, 0, kDesignWidth, kDesignHeight);

    base = new QWidget(this);
    base->setObjectName(QStringLiteral("base"));

    Panel1 = MakePanel(base, "Panel1");
    scaler_.Add(Panel1, whole);
    Image1 = MakeLabel(Panel1, "Image1", QString(), Qt::AlignCenter);
    Image1->setPixmap(LogoPicture(QSize(284, 73)));
    scaler_.Add(Image1, whole);

    Panel2 = MakePanel(base, "Panel2");
    scaler_.Add(Panel2, whole);
    auto* Rectangle1 = new QWidget(Panel2);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    // A plain `QWidget` paints its style-sheet background only with this attribute; without it the
    // white tile would not show.
    Rectangle1->setAttribute(Qt::WA_StyledBackground);
    WhiteBox(Rectangle1);
    // The 280×280 tile holds a 210×210 code at (35,20), centred horizontally (35+210+35=280). The
    // band below it, from 318 to 368 in `Panel2`, carries the two label rows at 320 and 340.
    scaler_.Add(Rectangle1, QRect(48, 88, 280, 280));
    imgQrCode = MakeLabel(Rectangle1, "imgQrCode", QString(), Qt::AlignCenter);
    // The pixmap is stretched to the label, so any QR image resolution fills 210×210 at the
    // current scale.
    imgQrCode->setScaledContents(true);
    // This overrides the tile's border, which would otherwise cascade onto the code itself.
    imgQrCode->setStyleSheet(QStringLiteral("border: none;"));
    scaler_.Add(imgQrCode, QRect(35, 20, 210, 210));
    lblQrcode = MakeLabel(Panel2, "lblQrcode", QString(), Qt::AlignCenter);
    scaler_.Add(lblQrcode, QRect(56, 320, 265, 17), 12);
    lblRemainsTime = MakeLabel(Panel2, "lblRemainsTime", QString(), Qt::AlignCenter);
    scaler_.Add(lblRemainsTime, QRect(56, 340, 265, 17), 12);

    auto* Layout1 = new QWidget(Panel2);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    scaler_.Add(Layout1, QRect(24, 376, 329, 81));
    auto* Label2 = MakeLabel(Layout1, "Label2", QStringLiteral("お支払金額"), Qt::AlignCenter);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("background: thistle;"));
    scaler_.Add(Label2, QRect(0, 0, 97, 81), 18);
    lblYen = MakeLabel(Layout1, "lblYen", QStringLiteral("0"), Qt::AlignRight | Qt::AlignVCenter);
    // `Layout1` is 329 wide: a 97-wide caption, a gap to 107, values 107–287 and units 287–329.
    // The yen row spans 0–35 and the btc row 45–80.
    WhiteBox(lblYen, "white");
    scaler_.Add(lblYen, QRect(107, 0, 180, 35), 20);
    auto* Label5 = MakeLabel(Layout1, "Label5", QStringLiteral("円"), Qt::AlignCenter);
    WhiteBox(Label5, "white");
    scaler_.Add(Label5, QRect(287, 0, 42, 35), 20);
    lblBtc = MakeLabel(Layout1, "lblBtc", QStringLiteral("0"), Qt::AlignRight | Qt::AlignVCenter);
    WhiteBox(lblBtc, "white");
    scaler_.Add(lblBtc, QRect(107, 45, 180, 35), 20);
    auto* Label6 = MakeLabel(Layout1, "Label6", QStringLiteral("btc"), Qt::AlignCenter);
    WhiteBox(Label6, "white");
    scaler_.Add(Label6, QRect(287, 45, 42, 35), 20);

    auto* Image2 = MakeLabel(Panel2, "Image2", QString(), Qt::AlignCenter);
    Image2->setPixmap(CoinPicture(48));
    scaler_.Add(Image2, QRect(16, 24, 48, 48));
    auto* Image3 = MakeLabel(Panel2, "Image3", QString(), Qt::AlignCenter);
    scaler_.Add(Image3, QRect(72, 24, 48, 48));
    auto* Label1 = MakeLabel(Panel2, "Label1",
        QStringLiteral("「支払いに関する注意事項」および「お支払金額」を確認の上、お客様のウォレットアプリでQRコードを読み取ってお支払い願います。"),
        Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);
    scaler_.Add(Label1, QRect(128, 24, 649, 49), 16);
    auto* Panel4 = new QWidget(Panel2);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // The notes area sits right of the tile, from 368 to 777, next to the tile that ends at 328.
    scaler_.Add(Panel4, QRect(368, 88, 409, 369));
    Memo1 = new QPlainTextEdit(Panel4);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The notes can be scrolled but never edited or focused, consistent with the window refusing
    // focus.
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setFocusPolicy(Qt::NoFocus);
    scaler_.Add(Memo1, QRect(0, 0, 409, 369), 14);

    Panel3 = MakePanel(base, "Panel3");
    scaler_.Add(Panel3, whole);
    lblMessage = MakeLabel(Panel3, "lblMessage", QString(), Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    // Centred in the design area: (800−753)/2 = 23 and (480−257)/2 = 111, using integer division.
    scaler_.Add(lblMessage, QRect((kDesignWidth - 753) / 2, (kDesignHeight - 257) / 2, 753, 257), 40);
    Panel3->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // `Timer1` sets how long a result stays up; `Timer2` ticks the countdown once a second.
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, &Tf_4_1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &Tf_4_1::Timer2Timer);

    ApplyScale();
}

Tf_4_1::~Tf_4_1() = default;

void Tf_4_1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring the window. Only a
    // show from code resets the form, so a restored window keeps a running payment.
    if (!event->spontaneous())
        FormShow();
}

void Tf_4_1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A full-screen form learns its final size after it is shown.
    ApplyScale();
}

void Tf_4_1::FormShow()
{
    // With both upper panels hidden and both timers stopped, no pending tick or timeout can bring
    // back a stale view.
    ApplyScale();
    Panel2->hide();
    Panel3->hide();
    lblMessage->clear();
    lblYen->setText(QStringLiteral("0"));
    lblBtc->setText(QStringLiteral("0"));
    SetQrCode(QImage());
    Timer2->stop();
    Timer1->stop();
}

void Tf_4_1::ApplyScale()
{
    // The design size is multiplied by the scale and centred, leaving equal margins. For example,
    // a scale of 1.5 in a 1280×800 window gives a 1200×720 base at (40,40).
    scale_ = DisplayScale(width(), height(), kDesignWidth, kDesignHeight);
    const QSize size(qRound(kDesignWidth * scale_), qRound(kDesignHeight * scale_));
    base->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    // The scaler then places and sizes every registered widget by the same factor.
    scaler_.Apply(scale_);
}

void Tf_4_1::SetQrCode(const QImage& image)
{
    // A null image yields an empty pixmap, which blanks the label; `SetQrCode(QImage())` is how
    // the code is cleared.
    qrCode_ = image;
    imgQrCode->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void Tf_4_1::ShowPayment(const QString& noticeHtml, const QImage& qrCode, std::int32_t yenAmount, const QString& cryptoAmount)
{
    // An earlier result's five seconds must not end this payment's view.
    Timer1->stop();
    Panel3->hide();
    Panel2->show();
    QString notice = noticeHtml;
    // Both forms are removed in any letter case. The tags are deleted rather than turned into
    // newlines, so only newlines already in the text break lines.
    notice.remove(QStringLiteral("<br />"), Qt::CaseInsensitive);
    notice.remove(QStringLiteral("<BR>"), Qt::CaseInsensitive);
    Memo1->setPlainText(QStringLiteral("支払いに関する注意事項\n\n") + notice);
    // The copy detaches the stored image from the caller's image data.
    SetQrCode(qrCode.copy());
    lblYen->setText(FormatYen(yenAmount));
    lblBtc->setText(cryptoAmount);
}

QString Tf_4_1::FormatYen(std::int32_t amount)
{
    return FormatThousands(amount);
}

void Tf_4_1::StartCountdown(int seconds)
{
    // The time shows at once rather than after the first second, and starting `Timer2` again
    // restarts its interval.
    remainingSeconds = seconds;
    ShowRemainingTime();
    Timer2->start();
}

void Tf_4_1::ShowRemainingTime()
{
    // For example, 125 seconds gives 2 minutes and 5 seconds; the seconds are not zero-padded.
    lblRemainsTime->setText(QString::number(remainingSeconds / 60) + QStringLiteral("分")
        + QString::number(remainingSeconds % 60) + QStringLiteral("秒以内に決済してください"));
}

void Tf_4_1::Timer2Timer()
{
    // Decrementing before the test means the last tick from 1 lands on 0 and expires; a start
    // value of 0 or less expires on the first tick.
    --remainingSeconds;
    if (remainingSeconds <= 0) {
        lblRemainsTime->setText(QStringLiteral("QRコードの期限が切れました。"));
        // The code and its caption are blanked so an expired code cannot be scanned; the timer
        // stops so the expiry text stays.
        SetQrCode(QImage());
        lblQrcode->clear();
        Timer2->stop();
        return;
    }
    ShowRemainingTime();
}

void Tf_4_1::ShowResultMessage(const QString& text)
{
    Panel2->hide();
    Panel3->show();
    lblMessage->setText(text);
    // Stopping the countdown keeps `Timer2` from writing over the payment view behind the message.
    // `start` restarts the five seconds if a message is already up.
    Timer2->stop();
    Timer1->start();
}

void Tf_4_1::Timer1Timer()
{
    // `QTimer` repeats by default; stopping it here makes each result timeout fire once.
    Timer1->stop();
    Panel2->hide();
    Panel3->hide();
    lblMessage->clear();
}
