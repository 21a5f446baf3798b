#include "history/Tf_5_2.h"

#include "history/DayFilterEdit.h"
#include "history/HistoryList.h"
#include "history/HistoryRows.h"
#include "history/RefundNotices.h"

#include "app/MenuProgram.h"
#include "amount/PaymentLibraryCall.h"
#include "receipts/ReceiptPrinter.h"
#include "store/JournalFile.h"
#include "store/Td_settlement.h"
#include "menu/Tf_0.h"
#include "style/EnterPresses.h"
#include "style/PopupMessage.h"
#include "style/ScreenStyle.h"
#include "style/YesNoQuestion.h"

#include "platform/DateFormat.h"
#include "platform/Notice.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <limits>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kMargin = 10;
constexpr int kBarHeight = 30;

QLabel* BarLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(70);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* BarButton(const char* name, const QString& caption, int width, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedWidth(width);
    // Enter presses the focused button, as Space does: the screen is also
    // worked from the keyboard alone.
    button->setAutoDefault(true);
    return button;
}

QString LoadFailureText(LibraryCallStatus status)
{
    return status == LibraryCallStatus::NotLoaded ? kLibraryNotLoadedMessage : kEntryPointMissingMessage;
}

} // namespace

Tf_5_2::Tf_5_2(MenuProgram& program)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), program_(program)
{
    setObjectName(QStringLiteral("f_5_2"));
    setWindowTitle(QStringLiteral("Tazuna"));
    setFixedSize(kWidth, kHeight);

    Layout1 = new QWidget(this);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Layout1->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kBarHeight);
    auto* kindLabel = BarLabel(QStringLiteral("種別："), Layout1);
    ComboBox1 = new QComboBox(Layout1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(100);
    // The item index is the settlement_type code; the first item is no filter.
    ComboBox1->addItems({QString(QChar(0x3000)), QStringLiteral("bitcoin"), QStringLiteral("wechatpay"),
        QStringLiteral("Alipay")});
    ComboBox1->setAccessibleName(QStringLiteral("種別"));
    kindLabel->setBuddy(ComboBox1);
    auto* dayLabel = BarLabel(QStringLiteral("日付："), Layout1);
    DateEdit1 = new DayFilterEdit(Layout1);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setFixedWidth(161);
    dayLabel->setBuddy(DateEdit1);
    Button1 = BarButton("Button1", QStringLiteral("検索"), 80, Layout1);
    auto* top = new QHBoxLayout(Layout1);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(kindLabel);
    top->addWidget(ComboBox1);
    top->addWidget(dayLabel);
    top->addWidget(DateEdit1);
    top->addStretch(1);
    top->addWidget(Button1);

    ListBox1 = new HistoryList(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("決済履歴"));
    ListBox1->setGeometry(kMargin, kMargin + kBarHeight + kMargin, kWidth - 2 * kMargin,
        kHeight - 2 * (kBarHeight + 2 * kMargin));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setItemDelegate(new HistoryRows::Delegate(ListBox1));

    Layout2 = new QWidget(this);
    Layout2->setObjectName(QStringLiteral("Layout2"));
    Layout2->setGeometry(kMargin, kHeight - kMargin - kBarHeight, kWidth - 2 * kMargin, kBarHeight);
    Button2 = BarButton("Button2", QStringLiteral("戻る"), 80, Layout2);
    Button3 = BarButton("Button3", QStringLiteral("返金"), 92, Layout2);
    Button3->setEnabled(false);
    auto* bottom = new QHBoxLayout(Layout2);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(Button2);
    bottom->addStretch(1);
    bottom->addWidget(Button3);

    Popup1 = new PopupMessage(this);

    connect(Button1, &QPushButton::clicked, this, &Tf_5_2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tf_5_2::Button2Click);
    connect(Button3, &QPushButton::clicked, this, [this] {
        // However often a refund reads or changes the journals, the cashier
        // waits for their locks 2 s in all.
        const journal_file::ActionWait action;
        Button3Click();
    });
    // A row is chosen by a click, by the arrow keys or through a screen
    // reader; each way decides "返金" the same.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = ListBox1->selectedItems();
        ListBox1ItemClick(chosen.isEmpty() ? nullptr : chosen.first());
    });

    ScreenStyle::Apply(this);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    EnterPressesButtons(this);
    FormCreate();
}

Tf_5_2::~Tf_5_2() = default;

void Tf_5_2::FormCreate()
{
    trainingMode = false;
    DateEdit1->SetDate(platform::Now().date());
}

void Tf_5_2::ResetAndSearch()
{
    Popup1->Dismiss();
    // Settled money whose row could not be written is written now, before
    // the list is read.
    const Td_settlement::JournalReport journal = program_.d_settlement->ApplyJournal();
    ComboBox1->setCurrentIndex(-1);
    DateEdit1->SetDate(platform::Now().date());
    Button1Click();
    // The last visit may have left the focus on "戻る", where Enter would
    // leave the screen at once.
    ListBox1->setFocus(Qt::OtherFocusReason);
    // Refunds paid out whose row is not in this history stay in the journal;
    // the cashier hears of them at every opening, not only the log.
    const QString unmatched = WithTooLargeJournals(UnmatchedRefundsNotice(journal.unmatched, journal.unreadableLines),
        program_.d_settlement->TakeUntoldTooLargeJournals());
    if (!unmatched.isEmpty())
        platform::Notice::Show(this, unmatched);
}

void Tf_5_2::ShowPopupMessage(const QString& text)
{
    Popup1->ShowMessage(text);
}

void Tf_5_2::ShowDatabaseError(const std::exception& error)
{
    qWarning("settlement history not readable: %s", error.what());
    platform::Notice::Show(this, QStringLiteral("決済履歴を読み込めませんでした。\n") + QString::fromUtf8(error.what()));
}

void Tf_5_2::Button1Click()
{
    ListBox1->clear();
    Button3->setEnabled(false);

    const int kind = ComboBox1->currentIndex() > 0 ? ComboBox1->currentIndex() : 0;
    std::vector<StoredSettlement> rows;
    try {
        rows = program_.d_settlement->SelectHistory(kind, DateEdit1->Text());
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return;
    }
    ListBox1->setUpdatesEnabled(false);
    for (const StoredSettlement& stored : rows)
        AddHistoryRow(stored);
    ListBox1->setUpdatesEnabled(true);
}

void Tf_5_2::AddHistoryRow(const StoredSettlement& stored)
{
    HistoryRows::JournalMark mark = HistoryRows::JournalMark::None;
    if (stored.row.status == ssPaid) {
        Td_settlement* store = program_.d_settlement;
        if (store->IsRefundPending(stored))
            mark = HistoryRows::JournalMark::RefundWaiting;
        else if (store->IsRefundUnknown(stored))
            mark = HistoryRows::JournalMark::RefundUnknown;
    }
    HistoryRows::AddRow(ListBox1, HistoryRows::CellTexts(stored, mark), stored.seqNo, rowShading_);
    rowShading_ = !rowShading_;
}

std::optional<std::int32_t> Tf_5_2::RefundAmount(const QString& storedYen)
{
    static const QRegularExpression wholeYen(QStringLiteral("^[0-9]{1,10}$"));
    if (!wholeYen.match(storedYen).hasMatch())
        return std::nullopt;
    const qint64 yen = storedYen.toLongLong();
    if (yen <= 0 || yen > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(-yen);
}

bool Tf_5_2::IsRefundable(const StoredSettlement& stored) const
{
    return stored.row.status == ssPaid && (stored.row.type == stWeChatPay || stored.row.type == stAlipay)
        && RefundAmount(stored.row.yen).has_value() && !program_.d_settlement->IsRefundPending(stored);
}

void Tf_5_2::ListBox1ItemClick(QListWidgetItem* item)
{
    Button3->setEnabled(false);
    if (!item)
        return;
    std::optional<StoredSettlement> stored;
    try {
        stored = program_.d_settlement->SelectSettlement(HistoryRows::SeqNo(item));
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return;
    }
    if (stored)
        Button3->setEnabled(IsRefundable(*stored));
}

void Tf_5_2::Button3Click()
{
    const QList<QListWidgetItem*> chosen = ListBox1->selectedItems();
    if (chosen.isEmpty())
        return;
    std::optional<StoredSettlement> stored;
    try {
        stored = program_.d_settlement->SelectSettlement(HistoryRows::SeqNo(chosen.first()));
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return;
    }
    // The same rule that enabled the button: nothing else may reach a library.
    if (!stored || !IsRefundable(*stored)) {
        Button3->setEnabled(false);
        return;
    }
    // The gateway may have given this money back already; a second refund
    // only once the cashier has looked there.
    if (program_.d_settlement->IsRefundUnknown(*stored) && !AskYesNo(this, kRefundUnknownQuestion))
        return;

    bool refunded = false;
    if (stored->row.type == stWeChatPay)
        refunded = RefundByQuenwick(*stored);
    else if (stored->row.type == stAlipay)
        refunded = RefundByVelumo(*stored);
    if (refunded) {
        Button3->setEnabled(false);
        Button1Click();
    }
}

bool Tf_5_2::RefundByQuenwick(const StoredSettlement& stored)
{
    const QuenwickCall call = CallQuenwick(program_.ProgramFolder(), *RefundAmount(stored.row.yen), QByteArray(""),
        trainingMode);
    return FinishRefund(stored, call.status, call.result.amount);
}

bool Tf_5_2::RefundByVelumo(const StoredSettlement& stored)
{
    const VelumoCall call = CallVelumo(program_.ProgramFolder(), *RefundAmount(stored.row.yen), QByteArray(""),
        platform::Text::ToCp932(stored.row.tracking), trainingMode);
    // Nothing settled, yet the record names the sale the cancel went out
    // for: the library could not learn the gateway's answer (a refused
    // cancel names none). The refund may have been done.
    const QString transId = TransIdText(call.result);
    if (call.status == LibraryCallStatus::Called && call.result.amount == PAYMENT_RESULT_NOT_SETTLED
        && !transId.isEmpty()) {
        RecordUnknownRefund(stored, transId);
        return true;
    }
    return FinishRefund(stored, call.status, call.result.amount);
}

bool Tf_5_2::FinishRefund(const StoredSettlement& stored, LibraryCallStatus status, std::int32_t settledAmount)
{
    if (status != LibraryCallStatus::Called) {
        ShowPopupMessage(LoadFailureText(status));
        return false;
    }
    if (settledAmount == PAYMENT_RESULT_NOT_SETTLED) {
        ShowPopupMessage(QStringLiteral("処理失敗orキャンセル"));
        return false;
    }
    RecordSettledRefund(stored, settledAmount);
    return true;
}

void Tf_5_2::RecordSettledRefund(const StoredSettlement& stored, std::int32_t settledAmount)
{
    // "返金" is disabled from here on and could not take the focus back when
    // the popup closes: the list does, so the keyboard carries on there.
    ListBox1->setFocus(Qt::OtherFocusReason);
    const QString remarks =
        QStringLiteral("返金日：") + platform::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), platform::Now());
    Td_settlement* store = program_.d_settlement;
    if (store->UpdateSettlementStatus(stored.seqNo, ssRefunded, remarks) == 0) {
        ShowPopupMessage(WithReceiptNote(QStringLiteral("返金処理が完了しました"), store->ReceiptFailed()));
        return;
    }

    // The money has gone back to the customer. The row still reads paid, so
    // it must never be offered again, not even after a restart: a second
    // refund would pay out twice (a WeChat Pay refund names no transaction
    // the library could refuse). The journal holds it until the row is written.
    qWarning("settled refund of row %lld not recorded: %s", static_cast<long long>(stored.seqNo),
        qPrintable(store->LastError()));
    const JournalPlace place = store->JournalRefund(stored, remarks);
    if (place == JournalPlace::Nowhere)
        qWarning("settled refund of row %lld kept nowhere: it is offered again after a restart",
            static_cast<long long>(stored.seqNo));
    const qint64 refunded = settledAmount < 0 ? -qint64(settledAmount) : qint64(settledAmount);
    platform::Notice::Show(this, UnrecordedRefundNotice(place, stored, refunded));
    SettlementRow refund = stored.row;
    refund.status = ssRefunded;
    refund.remarks = remarks;
    bool receiptFailed = false;
    try {
        store->PrintReceipt(refund);
    } catch (const std::exception& e) {
        qWarning("refund receipt not printed: %s", e.what());
        receiptFailed = true;
    }
    ShowPopupMessage(WithReceiptNote(QStringLiteral("返金処理が完了しました"), receiptFailed));
}

void Tf_5_2::RecordUnknownRefund(const StoredSettlement& stored, const QString& transId)
{
    if (transId != stored.row.tracking)
        qWarning("refund of row %lld of unknown outcome names transaction %s, the row %s",
            static_cast<long long>(stored.seqNo), qPrintable(transId), qPrintable(stored.row.tracking));
    // The row is listed anew with "返金" off; the keyboard carries on in the list.
    ListBox1->setFocus(Qt::OtherFocusReason);
    const QString triedAt =
        QStringLiteral("返金日：") + platform::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), platform::Now());
    if (!program_.d_settlement->IsRefundUnknown(stored)
        && program_.d_settlement->MarkRefundUnknown(stored, triedAt) == JournalPlace::Nowhere)
        qWarning("refund of row %lld of unknown outcome marked for this run only", static_cast<long long>(stored.seqNo));
    ShowPopupMessage(kRefundUnknownMessage);
}

void Tf_5_2::Button2Click()
{
    Tf_0* menu = program_.f_0;
    menu->show();
    menu->raise();
    menu->activateWindow();
    close();
}
