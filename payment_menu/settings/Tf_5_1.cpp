/*
 * Builds and runs the menu's settings window, which has four tabs: payment and menu switches,
 * start-up buttons, payment account edits, and receipt text and layout. The constructor calls one
 * builder per tab, and each builder creates that tab's controls and stores them in the members the
 * handlers use later. Each show the program asks for reloads every control through FormShow from
 * the menu settings file, the account values and the receipt header and footer files. The back
 * buttons, the test print and the sales-settings button first go through SaveSettings, which
 * checks every field before it writes anything.
 */
#include "settings/Tf_5_1.h"

#include "app/MenuProgram.h"
#include "amount/PaymentLibraryCall.h"
#include "receipts/ReceiptLayout.h"
#include "receipts/ReceiptPrinter.h"
#include "receipts/ReceiptSettings.h"
#include "receipts/TextFileLines.h"
#include "store/SettlementRow.h"
#include "store/Td_settlement.h"
#include "menu/Tf_0.h"
#include "settings/AccountValues.h"
#include "settings/MenuSettingsFile.h"
#include "settings/ReceiptTextFile.h"
#include "settings/SavableFields.h"
#include "settings/SwitchButton.h"
#include "style/EnterPresses.h"
#include "style/PopupMessage.h"
#include "style/ScreenStyle.h"

#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/TouchKeyboard.h"

#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The window's fixed size, set with setFixedSize in the constructor and used again to centre the
// window on its screen.
constexpr int kWidth = 338;
constexpr int kHeight = 520;

// Word wrap lets a long caption run over several lines in the narrow window.
QLabel* Caption(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The memo holds every line followed by its line end, as an editor shows a
// file: a blank last line stays one line of its own, and an empty memo (no
// line at all) differs from a memo of one empty line.
QString MemoText(const QStringList& lines)
{
    // For example, the lines {"A", ""} give "A\n\n", which shows A and then a blank line; {} gives
    // "" and {""} gives "\n".
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    return text;
}

// The lines as the receipt reads them back: a final line end adds no line.
QStringList MemoLines(const QPlainTextEdit* memo)
{
    // MemoText undone: "A\n\n" comes back as {"A", ""}, so a list put into the memo and read back
    // out without edits is the same list.
    return SplitTextLines(memo->toPlainText());
}

} // namespace

// The tabs are built before anything else, because the connects, keyboardEdits_ and
// EnterPressesButtons below use the pointers that the builders set.
Tf_5_1::Tf_5_1(MenuProgram& program)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), program_(program)
{
    setObjectName(QStringLiteral("f_5_1"));
    setWindowTitle(QStringLiteral("メニュー設定"));
    setFixedSize(kWidth, kHeight);

    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // All four tabs in the narrow form at once, never behind scroll arrows.
    TabControl1->setUsesScrollButtons(false);
    TabControl1->tabBar()->setExpanding(true);
    TabControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 0 4px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TabControl1);

    // One entry per page. The array order is the tab order, and index 0 is the tab FormShow
    // returns to each time the window is shown.
    const struct {
        const char* name;
        QString caption;
        void (Tf_5_1::*build)(QWidget*);
    } tabs[] = {
        {"TabItemBasic", QStringLiteral("基本設定"), &Tf_5_1::BuildBasicTab},
        {"TabItemStartup", QStringLiteral("スタートアップ"), &Tf_5_1::BuildStartupTab},
        {"TabItemAccount", QStringLiteral("決済設定"), &Tf_5_1::BuildAccountTab},
        {"TabItemReceipt", QStringLiteral("レシート"), &Tf_5_1::BuildReceiptTab},
    };
    for (const auto& tab : tabs) {
        auto* page = new QWidget(TabControl1);
        page->setObjectName(QLatin1String(tab.name));
        (this->*tab.build)(page);
        TabControl1->addTab(page, tab.caption);
    }

    // All four tabs share one handler for their back buttons, so going back from any tab saves the
    // settings and both receipt files.
    for (QPushButton* back : {Button4, Button7, Button8, Button10})
        connect(back, &QPushButton::clicked, this, &Tf_5_1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &Tf_5_1::Button5Click);
    connect(Button9, &QPushButton::clicked, this, &Tf_5_1::Button9Click);
    connect(ButtonTestPrint, &QPushButton::clicked, this, &Tf_5_1::ButtonTestPrintClick);
    connect(Button1, &QPushButton::clicked, this, &Tf_5_1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tf_5_1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tf_5_1::Button3Click);
    connect(Button6, &QPushButton::clicked, this, &Tf_5_1::Button6Click);
    // A switch change only refreshes the ON/OFF labels. Nothing reaches a file until a save button
    // is pressed.
    for (SwitchButton* s : {switchWechatpay, switchAlipay, switchBitflyer, switchCoincheck, switchReturnMenu,
             switchUseKeyboard, SwitchPrint})
        connect(s, &SwitchButton::toggled, this, &Tf_5_1::changeSwitch);

    // The crypto exchanges' keys get no keyboard: their rows are never shown.
    keyboardEdits_ = {BfApiKey, BfShopId, AliMid, AliPass, AliPass2, MemoHeader, MemoFooter, EditStationNo,
        EditCharsPerRow};
    // eventFilter acts only on widgets in keyboardEdits_, so this list alone decides which fields
    // can open the touch keyboard. CcApiKey and CcSecretKey are not in it.
    for (QWidget* edit : keyboardEdits_)
        edit->installEventFilter(this);

    // Parented to this window. Every message goes through it, by way of ShowPopupMessage or
    // RefuseSave.
    Popup1 = new PopupMessage(this);
    ScreenStyle::Apply(this);

    // Both hooks are stored as members and called from here only through them. isAdministrator_
    // asks whether account values may be written to the registry store, and openTouchKeyboard_ is
    // what OpenTouchKeyboard calls.
    isAdministrator_ = [] { return MayWriteAccountValues(platform::Registry::StorePath()); };
    openTouchKeyboard_ = [] { platform::TouchKeyboard::Show(); };
    EnterPressesButtons(this);

    // With a 1920 by 1040 available area at the origin, the centres are (959, 519) and (168, 259),
    // which puts the top left corner at (791, 260). With no screen, the window keeps the position
    // it was given.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

Tf_5_1::~Tf_5_1() = default;

// Only creates the button, parented to the tab. The caller adds it to the layout, and the
// constructor connects it to Button4Click.
QPushButton* Tf_5_1::BackButton(QWidget* tab, const char* name)
{
    auto* button = new QPushButton(QStringLiteral("戻る"), tab);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Builds one row (caption, switch, ON/OFF label) at the end of parent's layout, which must already
// exist. It returns the switch, writes the state label to stateLabel (which must not be null) and,
// when rowOut is given, writes the row so the caller can hide it.
SwitchButton* Tf_5_1::SwitchRow(QWidget* parent, const QString& caption, const char* switchName,
    const char* stateName, QLabel** stateLabel, QWidget** rowOut)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = Caption(row, caption);
    auto* button = new SwitchButton(row);
    button->setObjectName(QLatin1String(switchName));
    // Screen readers name the switch by its caption. The label's buddy lets a mnemonic or a click
    // on the caption reach it.
    button->setAccessibleName(caption);
    label->setBuddy(button);
    auto* state = new QLabel(QStringLiteral("OFF"), row);
    state->setObjectName(QLatin1String(stateName));
    // A minimum width stops the switch from moving sideways when the label changes between "ON"
    // and "OFF".
    state->setMinimumWidth(30);
    layout->addWidget(label, 1);
    layout->addWidget(button);
    layout->addWidget(state);
    parent->layout()->addWidget(row);
    *stateLabel = state;
    if (rowOut)
        *rowOut = row;
    return button;
}

// parent must already have a layout. The caption and the edit are added one above the other. When
// secret is set, the edit shows bullets and has no context menu.
QLineEdit* Tf_5_1::LabelledEdit(QWidget* parent, const QString& caption, const char* name, bool secret)
{
    auto* label = Caption(parent, caption);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // The name is trimmed because a caption may carry a trailing space, such as the one for
    // AliPass2. The save messages quote this name through FieldOf.
    edit->setAccessibleName(caption.trimmed());
    label->setBuddy(edit);
    if (secret) {
        // Bullets only; a password edit also refuses copy, cut and drag.
        edit->setEchoMode(QLineEdit::Password);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
    }
    parent->layout()->addWidget(label);
    parent->layout()->addWidget(edit);
    return edit;
}

void Tf_5_1::BuildBasicTab(QWidget* tab)
{
    auto* layout = new QVBoxLayout(tab);

    auto* payments = new QGroupBox(QStringLiteral("決済連携設定"), tab);
    payments->setObjectName(QStringLiteral("GroupPayments"));
    // The group's layout must exist before the first SwitchRow call, because SwitchRow adds each
    // row to parent->layout().
    new QVBoxLayout(payments);
    switchWechatpay = SwitchRow(payments, QStringLiteral("WeChatPay"), "switchWechatpay", "labelWechatpayState",
        &labelWechatpayState);
    switchAlipay = SwitchRow(payments, QStringLiteral("Alipay"), "switchAlipay", "labelAlipayState", &labelAlipayState);
    // Set by SwitchRow through rowOut so that the two rows can be hidden right after they are
    // built.
    QWidget* bitflyerRow = nullptr;
    QWidget* coincheckRow = nullptr;
    switchBitflyer = SwitchRow(payments, QStringLiteral("Bitcoin(bitFlyer)"), "switchBitflyer", "labelBitflyerState",
        &labelBitflyerState, &bitflyerRow);
    switchCoincheck = SwitchRow(payments, QStringLiteral("Bitcoin(Coincheck)"), "switchCoincheck",
        "labelCoincheckState", &labelCoincheckState, &coincheckRow);
    // The crypto path stays closed: its rows exist for the file's keys only.
    bitflyerRow->hide();
    coincheckRow->hide();
    layout->addWidget(payments);

    auto* sales = new QGroupBox(QStringLiteral("Tazuna設定"), tab);
    sales->setObjectName(QStringLiteral("GroupSales"));
    new QVBoxLayout(sales);
    switchReturnMenu = SwitchRow(sales, QStringLiteral("印刷後にメニューに戻る"), "switchReturnMenu",
        "labelRetunMenuState", &labelRetunMenuState);
    switchUseKeyboard = SwitchRow(sales, QStringLiteral("ソフトウェアキーボードを使用する"), "switchUseKeyboard",
        "labelUseKeyboardState", &labelUseKeyboardState);
    // Its handler saves only the menu settings file, without the receipt files, and then starts
    // the sales program's settings.
    Button5 = new QPushButton(QStringLiteral("設定画面に移動"), sales);
    Button5->setObjectName(QStringLiteral("Button5"));
    sales->layout()->addWidget(Button5);
    layout->addWidget(sales);

    // The stretch pushes the back button to the bottom of the tab whatever the groups' height.
    layout->addStretch(1);
    Button4 = BackButton(tab, "Button4");
    layout->addWidget(Button4);
}

void Tf_5_1::BuildStartupTab(QWidget* tab)
{
    auto* layout = new QVBoxLayout(tab);
    auto* heading = Caption(tab, QStringLiteral("スタートアップ起動選択"));
    heading->setObjectName(QStringLiteral("LabelStartup"));
    layout->addWidget(heading);
    // Button3 is listed before Button2, so it comes before it both on screen and in the Tab order.
    const struct {
        QPushButton** button;
        const char* name;
        QString caption;
    } buttons[] = {
        {&Button1, "Button1", QStringLiteral("Tazuna")},
        {&Button3, "Button3", QStringLiteral("Tazunaメニュー")},
        {&Button2, "Button2", QStringLiteral("スタートアップ起動解除")},
    };
    for (const auto& b : buttons) {
        *b.button = new QPushButton(b.caption, tab);
        (*b.button)->setObjectName(QLatin1String(b.name));
        layout->addWidget(*b.button);
    }
    layout->addStretch(1);
    Button10 = BackButton(tab, "Button10");
    layout->addWidget(Button10);
}

void Tf_5_1::BuildAccountTab(QWidget* tab)
{
    auto* layout = new QVBoxLayout(tab);

    auto* alipay = new QWidget(tab);
    alipay->setObjectName(QStringLiteral("PanelAlipay"));
    new QVBoxLayout(alipay);
    // The panel has no margins, so its edits line up with the other panels on this tab.
    alipay->layout()->setContentsMargins(0, 0, 0, 0);
    auto* head = new QWidget(alipay);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->addWidget(Caption(head, QStringLiteral("◇Alipay")), 1);
    Button9 = new QPushButton(QStringLiteral("通信テスト"), head);
    Button9->setObjectName(QStringLiteral("Button9"));
    alipay->layout()->addWidget(head);
    AliMid = LabelledEdit(alipay, QStringLiteral("TID"), "AliMid");
    AliPass = LabelledEdit(alipay, QStringLiteral("パスワード"), "AliPass", true);
    AliPass2 = LabelledEdit(alipay, QStringLiteral("返品パスワード "), "AliPass2", true);
    // The test button sits at the panel's top right but comes after the
    // edits in the Tab order, as the cashier fills them first.
    headLayout->addWidget(Button9);
    QWidget::setTabOrder(AliPass2, Button9);
    layout->addWidget(alipay);

    PanelBitflyer = new QGroupBox(QStringLiteral("◇Bitflyer"), tab);
    PanelBitflyer->setObjectName(QStringLiteral("PanelBitflyer"));
    new QVBoxLayout(PanelBitflyer);
    BfApiKey = LabelledEdit(PanelBitflyer, QStringLiteral("APIキー"), "BfApiKey");
    BfShopId = LabelledEdit(PanelBitflyer, QStringLiteral("店舗ID"), "BfShopId");
    // The panel is hidden but its edits still exist; FormShow clears them and the constructor
    // connects nothing to them.
    PanelBitflyer->hide();
    layout->addWidget(PanelBitflyer);

    PanelCoincheck = new QGroupBox(QStringLiteral("◇CoinCheck"), tab);
    PanelCoincheck->setObjectName(QStringLiteral("PanelCoincheck"));
    new QVBoxLayout(PanelCoincheck);
    CcApiKey = LabelledEdit(PanelCoincheck, QStringLiteral("APIキー"), "CcApiKey");
    CcSecretKey = LabelledEdit(PanelCoincheck, QStringLiteral("シークレットキー"), "CcSecretKey", true);
    PanelCoincheck->hide();
    layout->addWidget(PanelCoincheck);

    Button6 = new QPushButton(QStringLiteral("更新"), tab);
    Button6->setObjectName(QStringLiteral("Button6"));
    layout->addWidget(Button6);
    bitcoinNotice = Caption(tab, QString());
    bitcoinNotice->setObjectName(QStringLiteral("bitcoinNotice"));
    layout->addWidget(bitcoinNotice);

    layout->addStretch(1);
    Button7 = BackButton(tab, "Button7");
    layout->addWidget(Button7);
}

void Tf_5_1::BuildReceiptTab(QWidget* tab)
{
    auto* layout = new QVBoxLayout(tab);
    // The tab's layout was created just above, as SwitchRow needs. The row goes at the top, above
    // the memos.
    SwitchPrint = SwitchRow(tab, QStringLiteral("レシート出力する"), "SwitchPrint", "labelPrintState", &labelPrintState);

    // Captures tab and layout by reference, so it is only called while this builder runs. Each
    // memo gets a stretch of 1, which splits the space left over between the two memos.
    const auto memo = [&](const QString& caption, const char* name) {
        auto* label = Caption(tab, caption);
        auto* edit = new QPlainTextEdit(tab);
        edit->setObjectName(QLatin1String(name));
        edit->setAccessibleName(caption);
        // Fixed-width, as the receipt prints it; the style sheet would
        // override a plain font setting.
        edit->setStyleSheet(QStringLiteral(
            "font-family: 'MS Gothic', 'Noto Sans Mono CJK JP', monospace; font-size: 13px;"));
        // Long lines only wrap on screen. Only a real line end makes a new line in what MemoLines
        // returns.
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Tab moves on to the next control; a memo holds no tab characters.
        edit->setTabChangesFocus(true);
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit, 1);
        return edit;
    };
    MemoHeader = memo(QStringLiteral("レシートヘッダー"), "MemoHeader");
    MemoFooter = memo(QStringLiteral("レシートフッター"), "MemoFooter");
    EditStationNo = LabelledEdit(tab, QStringLiteral("局番"), "EditStationNo");
    // At most three characters; QLineEdit cuts a longer typed or pasted text down to that length.
    EditStationNo->setMaxLength(3);
    EditCharsPerRow = LabelledEdit(tab, QStringLiteral("1行当たりの文字数(半角)"), "EditCharsPerRow");
    // At most two characters. SaveSettings also refuses a width below NarrowestReceiptWidth.
    EditCharsPerRow->setMaxLength(2);
    ButtonTestPrint = new QPushButton(QStringLiteral("テスト印刷"), tab);
    ButtonTestPrint->setObjectName(QStringLiteral("ButtonTestPrint"));
    layout->addWidget(ButtonTestPrint);
    Button8 = BackButton(tab, "Button8");
    layout->addWidget(Button8);
}

// Spontaneous shows come from the window system, for example when the window is restored. Only a
// show the program asks for reloads the controls, so unsaved edits survive a restore.
void Tf_5_1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Tf_5_1::FormShow()
{
    // Every show starts again on the basic tab.
    TabControl1->setCurrentIndex(0);
    // The edits of the hidden crypto panels are emptied before LoadAccountValues runs.
    for (QLineEdit* edit : {BfApiKey, BfShopId, CcApiKey, CcSecretKey})
        edit->clear();

    // Keys that are missing come back as the MenuSettings defaults, such as "000" for the station
    // number and "42" for the characters per row.
    const MenuSettings s = ReadMenuSettings(program_.FilePath(kMenuSettingsFile));
    switchWechatpay->setChecked(s.useWechatpay);
    switchBitflyer->setChecked(s.useBitflyer);
    switchAlipay->setChecked(s.useAlipay);
    switchCoincheck->setChecked(s.useCoincheck);
    switchReturnMenu->setChecked(s.returnMenu);
    switchUseKeyboard->setChecked(s.useKeyboard);
    SwitchPrint->setChecked(s.printReceipt);
    EditStationNo->setText(s.stationNo);
    EditCharsPerRow->setText(s.charsPerRow);
    // setChecked emits toggled only when the state actually changes, so the labels are refreshed
    // here in any case.
    UpdateSwitchLabels();

    LoadAccountValues();

    // A memo whose file is missing keeps what it held.
    if (const auto header = LoadReceiptText(program_.FilePath(kReceiptHeaderFile))) {
        MemoHeader->setPlainText(MemoText(header->lines));
        // The save writes the file back in this encoding. When the file is missing, the member
        // keeps the value it had before.
        headerEncoding_ = header->encoding;
    }
    if (const auto footer = LoadReceiptText(program_.FilePath(kReceiptFooterFile))) {
        MemoFooter->setPlainText(MemoText(footer->lines));
        footerEncoding_ = footer->encoding;
    }
}

// With withReceiptFiles false, only the menu settings file is written; with true, the header and
// footer are rewritten too. On false the cashier has been told why, and the caller stays on this
// screen.
bool Tf_5_1::SaveSettings(bool withReceiptFiles)
{
    // All of one save fits its files and the receipt, or none of it is
    // written. The receipt prints in code page 932 whatever encoding its
    // texts are kept in, so what it prints is checked against that.
    using platform::Text::FileEncoding;
    const QString nothingSaved = QStringLiteral("設定は保存していません。");
    // Only the characters-per-row check uses the settings file's own encoding. The station number
    // and the memos are checked against code page 932.
    const FileEncoding settingsEncoding = MenuSettingsEncoding(program_.FilePath(kMenuSettingsFile));
    // The checks run in a fixed order: station number, characters per row, then the memos when
    // they are saved. Only the first refusal is shown.
    QWidget* refused = FirstFieldThatCannotBeSaved({EditStationNo}, FileEncoding::Cp932);
    if (!refused)
        refused = FirstFieldThatCannotBeSaved({EditCharsPerRow}, settingsEncoding);
    if (!refused && withReceiptFiles)
        refused = FirstFieldThatCannotBeSaved({MemoHeader, MemoFooter}, FileEncoding::Cp932);
    if (refused) {
        RefuseSave(refused, CannotBeSavedMessage(FieldOf(refused).caption, nothingSaved));
        return false;
    }
    // This runs only after every encoding check has passed, and a refusal here writes nothing
    // either.
    if (ReceiptWidthOf(EditCharsPerRow->text()) < NarrowestReceiptWidth()) {
        RefuseSave(EditCharsPerRow,
            BelowLeastMessage(EditCharsPerRow->accessibleName(), NarrowestReceiptWidth(), nothingSaved));
        return false;
    }

    MenuSettings s;
    s.useWechatpay = switchWechatpay->isChecked();
    s.useBitflyer = switchBitflyer->isChecked();
    s.useAlipay = switchAlipay->isChecked();
    s.useCoincheck = switchCoincheck->isChecked();
    s.returnMenu = switchReturnMenu->isChecked();
    s.useKeyboard = switchUseKeyboard->isChecked();
    s.printReceipt = SwitchPrint->isChecked();
    s.stationNo = EditStationNo->text();
    s.charsPerRow = EditCharsPerRow->text();
    // The settings file is written first. When it fails, neither receipt file is touched.
    if (!WriteMenuSettings(program_.FilePath(kMenuSettingsFile), s)) {
        ShowPopupMessage(QStringLiteral("設定ファイル(%1)を保存できませんでした。").arg(kMenuSettingsFile));
        return false;
    }
    if (!withReceiptFiles)
        return true;
    // Each memo is turned back into lines and written in the encoding FormShow read it with.
    if (!SaveReceiptText(program_.FilePath(kReceiptHeaderFile), MemoLines(MemoHeader), headerEncoding_)) {
        ShowPopupMessage(QStringLiteral("レシートヘッダー(%1)を保存できませんでした。").arg(kReceiptHeaderFile));
        return false;
    }
    if (!SaveReceiptText(program_.FilePath(kReceiptFooterFile), MemoLines(MemoFooter), footerEncoding_)) {
        ShowPopupMessage(QStringLiteral("レシートフッター(%1)を保存できませんでした。").arg(kReceiptFooterFile));
        return false;
    }
    return true;
}

void Tf_5_1::RefuseSave(QWidget* field, const QString& message)
{
    // The cashier lands in the field to mend, whichever tab the save was
    // asked from; the popup's "OK" hands the focus back to it.
    for (QWidget* page = field; page; page = page->parentWidget()) {
        if (TabControl1->indexOf(page) >= 0) {
            TabControl1->setCurrentWidget(page);
            break;
        }
    }
    // The focus is set before the popup opens, so that the popup's OK returns the focus to this
    // field.
    field->setFocus(Qt::OtherFocusReason);
    // A popup still open would hand the focus back to where it was opened.
    Popup1->Dismiss();
    ShowPopupMessage(message);
}

void Tf_5_1::UpdateSwitchLabels()
{
    // Pairs each switch with its state label, the hidden crypto rows included, so the labels
    // always match the switches.
    const std::pair<SwitchButton*, QLabel*> rows[] = {
        {switchWechatpay, labelWechatpayState},
        {switchAlipay, labelAlipayState},
        {switchBitflyer, labelBitflyerState},
        {switchCoincheck, labelCoincheckState},
        {switchReturnMenu, labelRetunMenuState},
        {switchUseKeyboard, labelUseKeyboardState},
        {SwitchPrint, labelPrintState},
    };
    for (const auto& [button, label] : rows)
        label->setText(button->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

// Connected to every switch's toggled signal in the constructor.
void Tf_5_1::changeSwitch()
{
    UpdateSwitchLabels();
}

void Tf_5_1::ShowPopupMessage(const QString& text)
{
    Popup1->ShowMessage(text);
}

bool Tf_5_1::eventFilter(QObject* watched, QEvent* event)
{
    // qobject_cast gives null for an object that is not a widget, and null is never in the list,
    // so such objects pass straight through.
    if (keyboardEdits_.contains(qobject_cast<QWidget*>(watched))) {
        if (event->type() == QEvent::FocusIn)
            EditEnter();
        else if (event->type() == QEvent::FocusOut)
            EditExit();
    }
    // The event is never consumed, so the edit still handles its own focus change after EditEnter
    // or EditExit.
    return QWidget::eventFilter(watched, event);
}

void Tf_5_1::EditEnter()
{
    OpenTouchKeyboard();
}

void Tf_5_1::EditExit()
{
    CloseTouchKeyboard();
}

void Tf_5_1::OpenTouchKeyboard()
{
    // The switch as it stands on this screen counts, saved or not.
    if (switchUseKeyboard->isChecked() && openTouchKeyboard_)
        openTouchKeyboard_();
}

void Tf_5_1::CloseTouchKeyboard()
{
    // The on-screen keyboard is a program of its own with its own hide key;
    // there is no common way here to ask it to close, so it is left open.
}

// Saves first; if the save fails, this screen stays open with the popup. The main menu is brought
// forward and rereads the settings file just written before this window closes.
void Tf_5_1::Button4Click()
{
    if (!SaveSettings(true))
        return;
    Tf_0* menu = program_.f_0;
    menu->show();
    menu->raise();
    menu->activateWindow();
    menu->LoadMenuSettings();
    CloseTouchKeyboard();
    close();
}

void Tf_5_1::Button5Click()
{
    if (!SaveSettings(false))
        return;
    // The program path comes from the program's FilePath, the same way the settings and receipt
    // file paths are made.
    const QString program = program_.FilePath(QStringLiteral("Tazuna.exe"));
    // Checked before starting, so that a missing program gets a message for the cashier and not
    // only a log line.
    if (!QFileInfo(platform::Shell::ProgramPath(program)).isFile()) {
        ShowPopupMessage(QStringLiteral("Tazuna実行ファイルが見つかりません。"));
        return;
    }
    // Passes /setting as the only argument. A failure to start is only logged.
    if (!platform::Shell::Start(program, {QStringLiteral("/setting")}))
        qWarning("the sales program could not be started");
}

void Tf_5_1::ButtonTestPrintClick()
{
    // Saves the screen's values first, so the receipt reads its settings and texts from the files
    // as they stand on screen.
    if (!SaveSettings(true))
        return;
    // A sample row of placeholder texts, so the test receipt shows how wide each field prints
    // without a real settlement.
    SettlementRow row;
    row.type = stTest;
    row.date = QStringLiteral("yyyy/mm/dd");
    row.tracking = QStringLiteral("nnnnnnnnnnnnn");
    row.yen = QStringLiteral("999,999,999");
    row.status = ssPaid;
    row.coordinated = false;
    // Only ReceiptError is caught here. The reason goes to the log, and the cashier gets a general
    // message.
    try {
        program_.d_settlement->PrintReceipt(row);
    } catch (const ReceiptError& e) {
        qWarning("test receipt not printed: %s", e.what());
        ShowPopupMessage(QStringLiteral("テスト印刷のレシートを作成できませんでした。"));
    }
}

void Tf_5_1::Button9Click()
{
    // Runs the payment library's service check from the program folder. The two failure states get
    // the shared messages, and Called shows nothing more here.
    switch (CallServiceCheck(program_.ProgramFolder())) {
    case LibraryCallStatus::NotLoaded:
        ShowPopupMessage(kLibraryNotLoadedMessage);
        break;
    case LibraryCallStatus::NoEntryPoint:
        ShowPopupMessage(kEntryPointMissingMessage);
        break;
    case LibraryCallStatus::Called:
        break; // the library's own dialog has shown how it went
    }
}
