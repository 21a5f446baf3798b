/*
 * The till's main menu window: a logo button that starts the sales program, one button per enabled
 * wallet that opens amount entry together with the customer display, and a bottom bar for
 * quitting, history, reports and settings. Which payment buttons show comes from the ini file,
 * read at construction and again on every non-spontaneous show. Each resize places the logo, the
 * payment row and the bar again, then spreads the visible payment buttons across the row. The
 * customer display goes on the first secondary screen, and a flag keeps its show and close paired.
 */
#include "menu/Tf_0.h"

#include "app/MenuArtwork.h"
#include "app/MenuProgram.h"
#include "store/Td_settlement.h"
#include "amount/Tf_1_3.h"
#include "display/Tf_4_1.h"
#include "style/EnterPresses.h"
#include "style/PopupMessage.h"
#include "settings/Tf_5_1.h"
#include "history/Tf_5_2.h"

#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "platform/TouchKeyboard.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

namespace {

// Design sizes of the menu, in pixels.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Margin at the left, right and top; the logo, the payment row and the bar all share the width 640
// − 2·30 = 580.
constexpr int kInset = 30;
constexpr int kLayout1Above = 20;
constexpr int kLayout1Below = 10;
constexpr int kBarHeight = 50;
// Space between neighbouring payment buttons; n buttons leave n − 1 gaps.
constexpr int kButtonGap = 20;
constexpr int kPaymentButtonWidth = 180;
constexpr int kPaymentButtonHeight = 158;

// Sizes are given in pixels, to match the pixel design sizes above.
QFont PixelFont(int size)
{
    QFont font;
    font.setPixelSize(size);
    return font;
}

QPushButton* BarButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(90, 40);
    button->setFont(PixelFont(16));
    return button;
}

// The icon keeps the mark's own size with the caption under it; the size given here is only a
// start, which LayoutPaymentButtons replaces.
QToolButton* PaymentButton(QWidget* parent, const char* name, const QString& caption, const QPixmap& mark)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setIcon(mark);
    button->setIconSize(mark.size());
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFont(PixelFont(20));
    button->resize(kPaymentButtonWidth, kPaymentButtonHeight);
    return button;
}

} // namespace

// The payment buttons must exist before FormCreate, because loading the settings sets their
// visibility and lays them out.
Tf_0::Tf_0(MenuProgram& program)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), program_(program)
{
    setObjectName(QStringLiteral("f_0"));
    setWindowTitle(QStringLiteral("Tazunaメニュー"));
    setFixedSize(kWidth, kHeight);

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &Tf_0::Button1Click);

    Layout1 = new QWidget(this);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    BtnWechatpay = PaymentButton(Layout1, "BtnWechatpay", QStringLiteral("WeChatPay"),
        WalletMark(QStringLiteral("W"), QColor(0x09, 0xbb, 0x07), 96));
    BtnBitflyer = PaymentButton(Layout1, "BtnBitflyer", QStringLiteral("Bitcoin\n(bitFlyer)"), CoinPicture(96));
    BtnCoincheck = PaymentButton(Layout1, "BtnCoincheck", QStringLiteral("Bitcoin\n(CoinCheck)"), CoinPicture(96));
    BtnAlipay = PaymentButton(Layout1, "BtnAlipay", QStringLiteral("Alipay"),
        WalletMark(QStringLiteral("A"), QColor(0x16, 0x77, 0xff), 96));
    // Both bitcoin buttons start hidden, and LoadMenuSettings keeps them hidden.
    BtnBitflyer->hide();
    BtnCoincheck->hide();
    connect(BtnWechatpay, &QToolButton::clicked, this, &Tf_0::BtnWechatpayClick);
    connect(BtnBitflyer, &QToolButton::clicked, this, &Tf_0::BtnBitflyerClick);
    // Both bitcoin buttons use one handler, which checks only useBitflyer_.
    connect(BtnCoincheck, &QToolButton::clicked, this, &Tf_0::BtnBitflyerClick);
    connect(BtnAlipay, &QToolButton::clicked, this, &Tf_0::BtnAlipayClick);

    Layout5 = new QWidget(this);
    Layout5->setObjectName(QStringLiteral("Layout5"));
    Button2 = BarButton(Layout5, "Button2", QStringLiteral("終了"));
    Button5 = BarButton(Layout5, "Button5", QStringLiteral("決済履歴"));
    Button3 = BarButton(Layout5, "Button3", QStringLiteral("日報/月報"));
    Button4 = BarButton(Layout5, "Button4", QStringLiteral("設定"));
    auto* bar = new QHBoxLayout(Layout5);
    // Quit stays at the left; the stretch pushes history, reports and settings to the right edge.
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(Button2);
    bar->addStretch(1);
    bar->addWidget(Button5);
    bar->addWidget(Button3);
    bar->addWidget(Button4);
    connect(Button2, &QPushButton::clicked, this, &Tf_0::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tf_0::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &Tf_0::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &Tf_0::Button5Click);

    Popup1 = new PopupMessage(this);

    PlaceContent();
    // The window is centred using rect(), which already has the fixed design size.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    EnterPressesButtons(this);
    FormCreate();
}

Tf_0::~Tf_0() = default;

void Tf_0::FormCreate()
{
    LoadMenuSettings();
}

void Tf_0::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A restore from the task bar is the window system's doing, not a new show.
    if (!event->spontaneous())
        FormShow();
}

// Settings are read again on every show, so edits to the ini file take effect when the menu comes
// back, and any customer display still open is closed.
void Tf_0::FormShow()
{
    LoadMenuSettings();
    CloseCustomerDisplay();
    // With no settlement store there is no schema to check and no journal to replay.
    if (!program_.d_settlement)
        return;
    try {
        program_.d_settlement->EnsureSchema();
    } catch (const std::exception& e) {
        // Without its tables no payment could be recorded: say so at once
        // rather than at the first payment.
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
    }
    // Settled money of an earlier run whose rows could not be written; what
    // still cannot be is kept, and the history screen tells the cashier.
    program_.d_settlement->ApplyJournal();
}

void Tf_0::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void Tf_0::FormResize()
{
    PlaceContent();
    LayoutPaymentButtons();
}

void Tf_0::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit FormClosed();
}

// The logo gets half of the height left after 130 pixels of margins, gaps and bar: (480 − 130) / 2
// = 175 at design size, with its picture 40 pixels smaller each way. The payment row runs from 20
// below the logo to 10 above the bar: top 30 + 175 + 20 = 225, bottom 480 − 50 − 10 = 420, so its
// height is 195, clamped at zero when the window is small.
void Tf_0::PlaceContent()
{
    const int contentWidth = width() - 2 * kInset;
    const int logoHeight = (height() - 130) / 2;
    Button1->setGeometry(kInset, kInset, contentWidth, logoHeight);
    const QSize picture = Button1->size() - QSize(40, 40);
    Button1->setIcon(LogoPicture(picture));
    Button1->setIconSize(picture);

    const int layoutTop = kInset + logoHeight + kLayout1Above;
    const int layoutBottom = height() - kBarHeight - kLayout1Below;
    Layout1->setGeometry(kInset, layoutTop, contentWidth, std::max(0, layoutBottom - layoutTop));
    // The bar takes the bottom 50 pixels but is drawn 45 tall.
    Layout5->setGeometry(kInset, height() - kBarHeight, contentWidth, kBarHeight - 5);
}

// Every flag defaults to false, so a missing file or key shows no payment button; the block limits
// the IniFile to the reads.
void Tf_0::LoadMenuSettings()
{
    {
        platform::IniFile ini(program_.FilePath(QStringLiteral("Tazunadeck.ini")));
        const QString menu = QStringLiteral("menu");
        useWechatpay_ = ini.ReadBool(menu, QStringLiteral("useWechatpay"), false);
        useAlipay_ = ini.ReadBool(menu, QStringLiteral("useAlipay"), false);
        returnMenu_ = ini.ReadBool(menu, QStringLiteral("returnMenu"), false);
        useKeyboard = ini.ReadBool(menu, QStringLiteral("useKeyboard"), false);
        // Put there by hand where the default keyboard does not suit the till.
        platform::TouchKeyboard::SetConfiguredCommand(ini.ReadString(menu, QStringLiteral("keyboardProgram"), QString()));
    }
    // The crypto path stays closed whatever the file says.
    useBitflyer_ = false;
    useCoincheck_ = false;

    BtnWechatpay->setVisible(useWechatpay_);
    BtnBitflyer->setVisible(useBitflyer_);
    BtnAlipay->setVisible(useAlipay_);
    BtnCoincheck->setVisible(useCoincheck_);
    LayoutPaymentButtons();
}

void Tf_0::LayoutPaymentButtons()
{
    // The row's width, less the gaps, is split evenly among the enabled buttons: two enabled in a
    // 580-wide row give w = (580 − 20) / 2 = 280.
    const int n = int(useWechatpay_) + int(useBitflyer_) + int(useAlipay_) + int(useCoincheck_);
    // The logo height is set again using the same formula as PlaceContent.
    Button1->resize(Button1->width(), (height() - 130) / 2);
    // With none enabled, every payment button is hidden, so their sizes are left as they were.
    if (n == 0)
        return;
    const double w = (Layout1->width() - (kButtonGap * n - kButtonGap)) / double(n);
    const int width = static_cast<int>(w);
    // Height is capped at the design 158, so a row 195 tall still gets 158-tall buttons.
    const int height = std::min(kPaymentButtonHeight, Layout1->height());
    // The left-aligned buttons line up from the left edge; Alipay keeps to the right.
    double x = 0;
    for (QToolButton* button : {BtnWechatpay, BtnBitflyer, BtnCoincheck}) {
        button->resize(width, height);
        // isVisibleTo follows setVisible even before the window is shown. A hidden button is
        // resized but takes no slot, and x stays a double so rounding does not add up across
        // buttons.
        if (button->isVisibleTo(this)) {
            button->move(static_cast<int>(x), 0);
            x += w + kButtonGap;
        }
    }
    // Alipay keeps to the right edge: with WeChatPay also on, WeChatPay covers 0 to 280 and Alipay
    // 300 to 580.
    BtnAlipay->setGeometry(Layout1->width() - width, 0, width, height);
}

void Tf_0::ShowPopupMessage(const QString& text)
{
    Popup1->ShowMessage(text);
}


// The key tells the shared amount-entry window which payment it starts.
void Tf_0::OpenEntry(const QString& key)
{
    Tf_1_3* entry = program_.f_1_3;
    entry->StartEntry(key);
    // The display first: a window system that activates every new window
    // regardless of its hints then still leaves the entry active, so the
    // cashier's keys reach the amount.
    ShowCustomerDisplay();
    entry->show();
    entry->raise();
    entry->activateWindow();
}

void Tf_0::BtnWechatpayClick()
{
    if (useWechatpay_)
        OpenEntry(QStringLiteral("wechatpay"));
    else
        ShowPopupMessage(QStringLiteral("WeChatPayは使用できません。"));
}

void Tf_0::BtnAlipayClick()
{
    if (useAlipay_)
        OpenEntry(QStringLiteral("alipay"));
    else
        ShowPopupMessage(QStringLiteral("Alipayは使用できません。"));
}

void Tf_0::BtnBitflyerClick()
{
    if (!useBitflyer_) {
        ShowPopupMessage(QStringLiteral("bitcoinは使用できません。"));
        return;
    }
    // Bitcoin also needs Coinvane.ini next to the program; without it, the cashier is sent to the
    // settings.
    if (QFileInfo::exists(program_.FilePath(QStringLiteral("Coinvane.ini"))))
        OpenEntry(QStringLiteral("bitcoin"));
    else
        ShowPopupMessage(QStringLiteral("右下設定ボタンからbitcoinの設定を行ってください。"));
}

void Tf_0::Button1Click()
{
    // The ini flag returnMenu chooses which argument the sales program gets.
    StartSalesProgram(returnMenu_ ? QStringLiteral("/start") : QStringLiteral("/menu"));
}

void Tf_0::Button3Click()
{
    StartSalesProgram(QStringLiteral("/daily"));
}

// The customer display is closed first. The resolved path must be an existing file before a start
// is tried, and a failed start is only logged.
void Tf_0::StartSalesProgram(const QString& argument)
{
    CloseCustomerDisplay();
    const QString program = program_.FilePath(QStringLiteral("Tazuna.exe"));
    if (!QFileInfo(platform::Shell::ProgramPath(program)).isFile()) {
        ShowPopupMessage(QStringLiteral("Tazuna実行ファイルが見つかりません。"));
        return;
    }
    // The menu stays open beside the sales program and does not wait for it.
    if (!platform::Shell::Start(program, {argument}))
        qWarning("the sales program could not be started");
}

void Tf_0::Button2Click()
{
    close();
}

void Tf_0::Button4Click()
{
    Tf_5_1* settings = program_.f_5_1;
    settings->show();
    settings->raise();
    settings->activateWindow();
}

// The window is shown and activated before ResetAndSearch, so the focus it puts in the list lands
// in an active window.
void Tf_0::Button5Click()
{
    Tf_5_2* history = program_.f_5_2;
    history->show();
    history->raise();
    history->activateWindow();
    history->ResetAndSearch();
}

void Tf_0::ShowCustomerDisplay()
{
    if (customerDisplayShown_)
        return;
    // A screen source that is set replaces the platform's own list of screens.
    const QList<ScreenInfo> screens = screenSource_ ? screenSource_() : PlatformScreens();
    const std::optional<ScreenInfo> target = FirstSecondaryScreen(screens);
    // With no secondary screen nothing is shown and the flag stays false, so a later call tries
    // again.
    if (!target)
        return;
    customerDisplayShown_ = true;
    if (!f_4_1_)
        f_4_1_ = new Tf_4_1(this);
    // The QScreen is assigned only when the entry carries one; otherwise the move to its geometry
    // alone places the display.
    if (target->screen)
        f_4_1_->setScreen(target->screen);
    f_4_1_->move(target->geometry.topLeft());
    // Not showFullScreen(): that also asks to activate the window, which the
    // display refuses so that the keyboard stays with the cashier.
    f_4_1_->setWindowState(f_4_1_->windowState() | Qt::WindowFullScreen);
    f_4_1_->show();
}

void Tf_0::CloseCustomerDisplay()
{
    // The flag is set only after f_4_1_ exists, so a true flag means there is a display to close.
    if (!customerDisplayShown_)
        return;
    f_4_1_->close();
    customerDisplayShown_ = false;
}
