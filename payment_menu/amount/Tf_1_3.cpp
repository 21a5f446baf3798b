/*
 * Amount entry builds the keyed digits in the hidden workNum field, whose change signal redraws
 * the formatted numView, while amountSign_ holds the sign apart from the digits. StartEntry must
 * run first to set the payment key. The pay button then checks for a non-zero amount and
 * dispatches on that key to one of two library calls or to the crypto form. A settled library
 * payment becomes a history row through RecordSettlementOrTell, after which this form closes and
 * the main menu shows the completion message.
 */
#include "amount/Tf_1_3.h"

#include "amount/AmountText.h"
#include "app/MenuProgram.h"
#include "amount/PaymentLibraryCall.h"
#include "amount/SettlementRecording.h"
#include "receipts/ReceiptPrinter.h"
#include "store/SettlementRow.h"
#include "store/Td_settlement.h"
#include "menu/Tf_0.h"
#include "crypto/Tf_1_4.h"
#include "style/EnterPresses.h"

#include "platform/DateFormat.h"
#include "platform/Text.h"
#include "platform/TouchKeyboard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kPrompt = QStringLiteral("決済する金額を入力してください。");

QFont PixelFont(int size)
{
    QFont font;
    font.setPixelSize(size);
    return font;
}

// The caption also names its field for screen readers.
QLabel* Caption(const QString& text, QWidget* parent, QWidget* field)
{
    auto* label = new QLabel(text, parent);
    label->setFont(PixelFont(18));
    label->setBuddy(field);
    return label;
}

} // namespace

// The form has no parent and is its own top-level window; program_ is held by reference, so the
// MenuProgram must outlive it.
Tf_1_3::Tf_1_3(MenuProgram& program)
    // A title bar without a close box: the entry ends through its own buttons.
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , program_(program)
{
    setObjectName(QStringLiteral("f_1_3"));
    setWindowTitle(QStringLiteral("金額入力"));
    setFixedSize(300, 480);
    // Clicking the form's background takes the focus from the staff field,
    // so typed digits go to the amount again.
    setFocusPolicy(Qt::ClickFocus);

    // numView only shows the formatted amount: it is read-only, never focused and transparent to
    // the mouse, so clicks fall through to the form and the form keeps its focus.
    numView = new QLineEdit(this);
    numView->setObjectName(QStringLiteral("numView"));
    numView->setReadOnly(true);
    numView->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    numView->setFont(PixelFont(18));
    numView->setFocusPolicy(Qt::NoFocus);
    numView->setAttribute(Qt::WA_TransparentForMouseEvents);

    // workNum is hidden and holds the raw keyed digits, the one place that KeyedDigits and Amount
    // read; its textChanged signal redraws numView.
    workNum = new QLineEdit(this);
    workNum->setObjectName(QStringLiteral("workNum"));
    workNum->setReadOnly(true);
    workNum->setFocusPolicy(Qt::NoFocus);
    workNum->hide();
    connect(workNum, &QLineEdit::textChanged, this, &Tf_1_3::workNumChange);

    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(Caption(QStringLiteral("金額"), this, numView));
    amountRow->addWidget(numView, 1);

    auto* keypad = new QGridLayout;
    keypad->setSpacing(10);
    struct Key {
        const char* name;
        const char* caption;
    };
    // Keys are listed row by row, so index i lands at row i / 3, column i % 3: index 9, "0", goes
    // to row 3, column 0, under "1".
    const Key keys[12] = {
        {"BtnNum7", "7"}, {"BtnNum8", "8"}, {"BtnNum9", "9"},
        {"BtnNum4", "4"}, {"BtnNum5", "5"}, {"BtnNum6", "6"},
        {"BtnNum1", "1"}, {"BtnNum2", "2"}, {"BtnNum3", "3"},
        {"BtnNum0", "0"}, {"BtnNum00", "00"}, {"BtnNumC", "C"},
    };
    for (int i = 0; i < 12; ++i) {
        auto* button = new QPushButton(QLatin1String(keys[i].caption), this);
        button->setObjectName(QLatin1String(keys[i].name));
        button->setFixedSize(80, 59);
        button->setFont(PixelFont(23));
        // The keypad must not take the focus, or typed digits would stop
        // reaching the form.
        button->setFocusPolicy(Qt::NoFocus);
        keypad->addWidget(button, i / 3, i % 3);
        // "C" clears the digits and the sign. "00" is two KeyZero calls, so at eight digits only
        // one zero fits. Every other key passes its single character to KeyDigit.
        const QString caption = QLatin1String(keys[i].caption);
        if (caption == QLatin1String("C"))
            connect(button, &QPushButton::clicked, this, &Tf_1_3::ResetDigits);
        else if (caption == QLatin1String("00"))
            connect(button, &QPushButton::clicked, this, [this] { KeyZero(); KeyZero(); });
        else if (caption == QLatin1String("0"))
            connect(button, &QPushButton::clicked, this, &Tf_1_3::KeyZero);
        else
            connect(button, &QPushButton::clicked, this, [this, caption] { KeyDigit(caption.at(0)); });
    }

    EditStaff = new QLineEdit(this);
    EditStaff->setObjectName(QStringLiteral("EditStaff"));
    EditStaff->setFont(PixelFont(18));
    // The filter lets the form see the staff field's clicks and focus loss without taking those
    // events from the field.
    EditStaff->installEventFilter(this);
    auto* staffRow = new QHBoxLayout;
    staffRow->addWidget(Caption(QStringLiteral("担当者"), this, EditStaff));
    staffRow->addWidget(EditStaff, 1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Button13 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button13->setObjectName(QStringLiteral("Button13"));
    // Reached with Tab (after the staff field) but not taken by a click, so
    // that typed digits keep going to the amount after a mouse press.
    Button13->setFocusPolicy(Qt::TabFocus);
    Button5 = new QPushButton(QStringLiteral("決済"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setFocusPolicy(Qt::TabFocus);
    connect(Button13, &QPushButton::clicked, this, &Tf_1_3::Button13Click);
    connect(Button5, &QPushButton::clicked, this, &Tf_1_3::Button5Click);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button13);
    bottom->addWidget(Button5);

    auto* column = new QVBoxLayout(this);
    column->addLayout(amountRow);
    column->addLayout(keypad);
    column->addLayout(staffRow);
    column->addWidget(Memo1, 1);
    column->addLayout(bottom);

    // Centres the window on its screen's usable area; for a 300 by 480 form the top-left lands
    // about 150 and 240 pixels up and to the left of that centre.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    EnterPressesButtons(this);
    // FormCreate runs last, once every widget exists, because setting the digits fires workNum's
    // change signal and redraws numView.
    FormCreate();
}

Tf_1_3::~Tf_1_3() = default;

void Tf_1_3::FormCreate()
{
    // Each run starts out of training mode with the amount at zero; the sign keeps its member
    // default of plus.
    trainingMode = false;
    SetDigits(QStringLiteral("0"));
}

QString Tf_1_3::KeyedDigits() const
{
    return workNum->text();
}

// The digits are read as a 64-bit number and the sign is applied before narrowing: nine nines
// times -1 gives -999,999,999, well inside the 32-bit range.
std::int32_t Tf_1_3::Amount() const
{
    // At most nine digits, so the product always fits.
    return static_cast<std::int32_t>(KeyedDigits().toLongLong() * amountSign_);
}

// SetDigits redraws with the previous sign, so the sign is reset afterwards and the view is
// redrawn again; otherwise a minus from the last entry would stay on screen.
void Tf_1_3::StartEntry(const QString& key)
{
    paymentMethod_ = key;
    SetDigits(QStringLiteral("0"));
    amountSign_ = 1;
    UpdateAmountView();
    Memo1->clear();
    AddMemoLine(kPrompt);
    // The form itself holds the focus when the entry opens, so typed digits
    // key the amount; the staff name takes keys only once it is clicked or
    // tabbed into. Without this the window system hands the focus to the
    // first field that accepts it, the staff name.
    setFocus(Qt::OtherFocusReason);
}

// Every change of the digits goes through here, so numView is redrawn on each call whether or not
// the text differs.
void Tf_1_3::SetDigits(const QString& digits)
{
    if (workNum->text() == digits)
        workNumChange(); // the view follows the sign even when the digits stay
    else
        workNum->setText(digits);
}

// Keys are ignored once nine characters are keyed. A lone "0" is replaced rather than extended, so
// "0" then 5 gives "5", while "12" then 3 gives "123".
void Tf_1_3::KeyDigit(QChar digit)
{
    const QString digits = KeyedDigits();
    if (digits.size() >= maxDigits)
        return;
    SetDigits(digits == QLatin1String("0") ? QString(digit) : digits + digit);
}

// A zero is refused on a lone "0", so no leading zeros build up, and it is also refused at the
// nine-character limit; "120" becomes "1200".
void Tf_1_3::KeyZero()
{
    const QString digits = KeyedDigits();
    if (digits.size() >= maxDigits || digits == QLatin1String("0"))
        return;
    SetDigits(digits + u'0');
}

// Both the clear key and Backspace/Delete land here: the digits go back to "0" and the sign to
// plus, and the view is redrawn after the sign changes.
void Tf_1_3::ResetDigits()
{
    SetDigits(QStringLiteral("0"));
    amountSign_ = 1;
    UpdateAmountView();
}

void Tf_1_3::workNumChange()
{
    UpdateAmountView();
}

// If the digits do not parse, for instance when empty, the view keeps its previous text. Otherwise
// it shows the signed amount followed by a full-width space.
void Tf_1_3::UpdateAmountView()
{
    bool ok = false;
    const qint64 value = KeyedDigits().toLongLong(&ok);
    if (!ok)
        return;
    numView->setText(QStringLiteral("￥") + FormatThousands(value * amountSign_) + QChar(0x3000));
}

// This handler reaches the form only while the form itself has focus; keys typed into the staff
// field stay with that field.
void Tf_1_3::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event);
}

void Tf_1_3::FormKeyDown(QKeyEvent* event)
{
    // Backspace and Delete clear the whole amount, not just one digit.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        ResetDigits();
        return;
    }
    const QString text = event->text();
    // Keys that produce no text or several characters are ignored, so they pass on to the parent
    // widget.
    if (text.size() != 1) {
        event->ignore();
        return;
    }
    const QChar c = text.at(0);
    // Minus and plus only switch the sign that is shown and used by Amount; the digits stay. Any
    // other character, letters included, is ignored.
    if (c == u'-') {
        amountSign_ = -1;
        UpdateAmountView();
    } else if (c == u'+') {
        amountSign_ = 1;
        UpdateAmountView();
    } else if (c == u'0') {
        KeyZero();
    } else if (c >= u'1' && c <= u'9') {
        KeyDigit(c);
    } else {
        event->ignore();
    }
}

bool Tf_1_3::eventFilter(QObject* watched, QEvent* event)
{
    // Both events are only observed: the base filter's result is returned, so the field still gets
    // its click and its focus change.
    if (watched == EditStaff) {
        if (event->type() == QEvent::MouseButtonPress)
            EditStaffMouseDown();
        else if (event->type() == QEvent::FocusOut)
            EditStaffExit();
    }
    return QWidget::eventFilter(watched, event);
}

void Tf_1_3::EditStaffMouseDown()
{
    // Does nothing unless the main menu's useKeyboard setting is on; a read-only staff field opens
    // no keyboard either.
    if (!program_.f_0->useKeyboard)
        return;
    if (!EditStaff->isReadOnly()) {
        // Clears any selection, so keys from the on-screen keyboard add to the name instead of
        // replacing the selected text.
        EditStaff->deselect();
        OpenTouchKeyboard();
    }
}

void Tf_1_3::EditStaffExit()
{
    CloseTouchKeyboard();
}

void Tf_1_3::OpenTouchKeyboard()
{
    if (program_.f_0->useKeyboard)
        platform::TouchKeyboard::Show();
}

void Tf_1_3::CloseTouchKeyboard()
{
    // The on-screen keyboard is a program of its own with its own hide key;
    // there is no common way here to ask it to close, so it is left open.
}

void Tf_1_3::AddMemoLine(const QString& line)
{
    Memo1->appendPlainText(line);
}

void Tf_1_3::Button5Click()
{
    Memo1->clear();
    // Only the digits are tested, so a minus sign with "0" still counts as nothing keyed and just
    // shows the prompt again.
    if (KeyedDigits() == QLatin1String("0")) {
        AddMemoLine(kPrompt);
        return;
    }
    // Dispatches on the key set by StartEntry; an unknown key leaves only the cleared memo.
    if (paymentMethod_ == QLatin1String("wechatpay"))
        PayByQuenwick();
    else if (paymentMethod_ == QLatin1String("alipay"))
        PayByVelumo();
    else if (paymentMethod_ == QLatin1String("bitcoin"))
        StartCryptoPayment();
}

namespace {

// The memo line for a load failure; empty when the entry point ran.
QString LoadFailureText(LibraryCallStatus status)
{
    switch (status) {
    case LibraryCallStatus::NotLoaded: return kLibraryNotLoadedMessage;
    case LibraryCallStatus::NoEntryPoint: return kEntryPointMissingMessage;
    case LibraryCallStatus::Called: break;
    }
    return QString();
}

// The record id line is left out when the library returns a negative id.
QString SuccessText(std::int32_t amount, std::int32_t recordId)
{
    QString text = QStringLiteral("処理成功\n決済金額:") + QString::number(amount);
    if (recordId >= 0)
        text += QStringLiteral("\nレコードID：") + QString::number(recordId);
    return text;
}

QString NowText()
{
    return platform::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), platform::Now());
}

} // namespace

void Tf_1_3::PayByQuenwick()
{
    // The staff name goes to the library as CP932 bytes, while the recorded row keeps the original
    // text. The amount passed to the library is signed.
    const QuenwickCall call = CallQuenwick(program_.ProgramFolder(), Amount(), platform::Text::ToCp932(EditStaff->text()));
    if (call.status != LibraryCallStatus::Called) {
        AddMemoLine(LoadFailureText(call.status));
        return;
    }
    // A returned amount equal to PAYMENT_RESULT_NOT_SETTLED marks failure or cancellation; nothing
    // is recorded and the form stays open.
    if (call.result.amount == PAYMENT_RESULT_NOT_SETTLED) {
        AddMemoLine(QStringLiteral("処理失敗orキャンセル"));
        return;
    }
    // The row records the amount the library returned, not the amount that was keyed.
    AddMemoLine(SuccessText(call.result.amount, call.result.recordId));
    RecordSettledPayment(SettlementRow{stWeChatPay, NowText(), QString(), QString::number(call.result.amount),
        QString(), QString(), ssPaid, EditStaff->text(), QString(), false});
}

void Tf_1_3::PayByVelumo()
{
    // Follows the same steps as PayByQuenwick, with an extra empty byte string passed to the
    // library and a transaction id from the result put into the row.
    const VelumoCall call =
        CallVelumo(program_.ProgramFolder(), Amount(), platform::Text::ToCp932(EditStaff->text()), QByteArray(""));
    if (call.status != LibraryCallStatus::Called) {
        AddMemoLine(LoadFailureText(call.status));
        return;
    }
    if (call.result.amount == PAYMENT_RESULT_NOT_SETTLED) {
        AddMemoLine(QStringLiteral("処理失敗orキャンセル"));
        return;
    }
    AddMemoLine(SuccessText(call.result.amount, call.result.recordId));
    RecordSettledPayment(SettlementRow{stAlipay, NowText(), TransIdText(call.result),
        QString::number(call.result.amount), QString(), QString(), ssPaid, EditStaff->text(), QString(), false});
}

void Tf_1_3::RecordSettledPayment(const SettlementRow& row)
{
    // Any notice about an unwritten row is raised over this form before it closes. The menu's
    // message then adds the receipt note when printing failed.
    const RecordedSettlement recorded = RecordSettlementOrTell(this, *program_.d_settlement, row);
    close();
    program_.f_0->ShowPopupMessage(WithReceiptNote(QStringLiteral("決済が完了しました。"), recorded.receiptFailed));
}

void Tf_1_3::StartCryptoPayment()
{
    // The crypto screen takes the amount as it is keyed: a payment, never a
    // refund.
    Tf_1_4* crypto = program_.f_1_4;
    // The sign is dropped here, and nine digits always fit the 32-bit field.
    crypto->yenAmount = static_cast<std::int32_t>(KeyedDigits().toLongLong());
    crypto->staffText = EditStaff->text();
    crypto->show();
    close();
}

void Tf_1_3::Button13Click()
{
    // The menu is shown, raised and activated before this form closes, so the focus goes back to
    // it.
    Tf_0* menu = program_.f_0;
    menu->show();
    menu->raise();
    menu->activateWindow();
    close();
}
