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
#include "style/ChoiceQuestion.h"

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

// What the journal says of a paid row beyond its status.
HistoryRows::JournalMark JournalMarkOf(Td_settlement* store, const StoredSettlement& stored)
{
    if (stored.row.status != ssPaid)
        return HistoryRows::JournalMark::None;
    if (store->IsRefundPending(stored))
        return HistoryRows::JournalMark::RefundWaiting;
    if (store->IsRefundUnknown(stored))
        return HistoryRows::JournalMark::RefundUnknown;
    return HistoryRows::JournalMark::None;
}

// A remark: its label, then the time now.
QString RemarksNow(const QString& label)
{
    return label + platform::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), platform::Now());
}

// The answers to the question about a marked row, in the order of its buttons.
enum RefundUnknownAnswer { kAnswerDone, kAnswerRefund, kAnswerBack };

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
    const HistoryRows::JournalMark mark = JournalMarkOf(program_.d_settlement, stored);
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

std::optional<Tf_5_2::RowNow> Tf_5_2::LookAtRowNow(std::int64_t seqNo, StoredSettlement& stored)
{
    Td_settlement* store = program_.d_settlement;
    // The journals before the row: a menu writing a journalled refund into
    // the history changes the row before it drops the line, so the refund is
    // seen in the one or the other.
    store->ReadJournalAgain();
    std::optional<StoredSettlement> found;
    try {
        found = store->SelectSettlement(seqNo);
    } catch (const std::exception& e) {
        ShowDatabaseError(e);
        return std::nullopt;
    }
    ShowRowAsItIs(seqNo, found);
    if (!found)
        return RowNow::Gone;
    stored = *found;
    if (stored.row.status == ssRefunded || (stored.row.status == ssPaid && store->IsRefundPending(stored)))
        return RowNow::Refunded;
    if (!IsRefundable(stored))
        return RowNow::NotRefundable;
    return store->IsRefundUnknown(stored) ? RowNow::Marked : RowNow::Refundable;
}

void Tf_5_2::ShowRowAsItIs(std::int64_t seqNo, const std::optional<StoredSettlement>& stored)
{
    const QList<QListWidgetItem*> chosen = ListBox1->selectedItems();
    const QListWidgetItem* listed = chosen.isEmpty() ? nullptr : chosen.first();
    if (listed && stored && HistoryRows::SeqNo(listed) == seqNo
        && listed->data(HistoryRows::CellTextsRole).toStringList()
            == HistoryRows::CellTexts(*stored, JournalMarkOf(program_.d_settlement, *stored)))
        return;
    const bool onRefund = Button3->hasFocus();
    Button1Click();
    // The row stays chosen and the keyboard where it was.
    for (int i = 0; i < ListBox1->count(); ++i) {
        if (HistoryRows::SeqNo(ListBox1->item(i)) == seqNo) {
            ListBox1->setCurrentRow(i);
            break;
        }
    }
    if (onRefund && Button3->isEnabled())
        Button3->setFocus(Qt::OtherFocusReason);
    else if (onRefund)
        ListBox1->setFocus(Qt::OtherFocusReason);
}

void Tf_5_2::Button3Click()
{
    const QList<QListWidgetItem*> chosen = ListBox1->selectedItems();
    if (chosen.isEmpty())
        return;
    const std::int64_t seqNo = HistoryRows::SeqNo(chosen.first());
    // The list shows the journals as they were when it was filled; another
    // menu on the same program folder may have refunded or marked the row
    // since. What they hold now decides.
    StoredSettlement stored;
    std::optional<RowNow> now = LookAtRowNow(seqNo, stored);
    if (!now)
        return;
    bool confirmedAtTheGateway = false;
    if (*now == RowNow::Marked) {
        // The gateway may have given this money back already: the cashier
        // looks at its management screen first.
        const int answer = AskChoice(this, kRefundUnknownQuestion,
            {kRefundUnknownDoneAnswer, kRefundUnknownRefundAnswer, kRefundUnknownBackAnswer}, kAnswerBack);
        if (answer == kAnswerBack || !isVisible())
            return;
        confirmedAtTheGateway = answer == kAnswerDone;
        // Another menu may have acted while the question was open.
        now = LookAtRowNow(seqNo, stored);
        if (!now)
            return;
    }
    if (*now == RowNow::Refunded) {
        ListBox1->setFocus(Qt::OtherFocusReason);
        ShowPopupMessage(kRefundedMeanwhileMessage);
        return;
    }
    // The same rule that enabled the button: nothing else may reach a library.
    if (*now != RowNow::Marked && *now != RowNow::Refundable) {
        Button3->setEnabled(false);
        return;
    }

    bool changed = false;
    if (confirmedAtTheGateway) {
        RecordConfirmedRefund(stored);
        changed = true;
    } else if (stored.row.type == stWeChatPay) {
        changed = RefundByQuenwick(stored, *now == RowNow::Marked);
    } else if (stored.row.type == stAlipay) {
        changed = RefundByVelumo(stored, *now == RowNow::Marked);
    }
    if (changed) {
        Button3->setEnabled(false);
        Button1Click();
    }
}

bool Tf_5_2::RefundByQuenwick(const StoredSettlement& stored, bool marked)
{
    const QuenwickCall call = CallQuenwick(program_.ProgramFolder(), *RefundAmount(stored.row.yen), QByteArray(""),
        trainingMode);
    return FinishRefund(stored, call.status, call.result.amount, marked);
}

bool Tf_5_2::RefundByVelumo(const StoredSettlement& stored, bool marked)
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
    return FinishRefund(stored, call.status, call.result.amount, marked);
}

bool Tf_5_2::FinishRefund(
    const StoredSettlement& stored, LibraryCallStatus status, std::int32_t settledAmount, bool marked)
{
    if (status != LibraryCallStatus::Called) {
        ShowPopupMessage(LoadFailureText(status));
        return false;
    }
    if (settledAmount == PAYMENT_RESULT_NOT_SETTLED) {
        // A marked row's refund is refused when the first one gave the money
        // back: the cashier is sent to the management screen, the mark stays.
        ShowPopupMessage(marked ? kMarkedRefundFailedMessage : QStringLiteral("処理失敗orキャンセル"));
        return false;
    }
    const qint64 refunded = settledAmount < 0 ? -qint64(settledAmount) : qint64(settledAmount);
    RecordSettledRefund(stored, refunded, RemarksNow(QStringLiteral("返金日：")), QStringLiteral("返金処理が完了しました"));
    return true;
}

void Tf_5_2::RecordConfirmedRefund(const StoredSettlement& stored)
{
    // Nothing goes to the gateway: the refund it made is recorded as any
    // refund is, so that the row is never offered again.
    RecordSettledRefund(
        stored, -qint64(*RefundAmount(stored.row.yen)), RemarksNow(kRefundConfirmedRemarks), kRefundConfirmedMessage);
}

void Tf_5_2::RecordSettledRefund(
    const StoredSettlement& stored, std::int64_t refundedYen, const QString& remarks, const QString& doneText)
{
    // "返金" is disabled from here on and could not take the focus back when
    // the popup closes: the list does, so the keyboard carries on there.
    ListBox1->setFocus(Qt::OtherFocusReason);
    Td_settlement* store = program_.d_settlement;
    if (store->UpdateSettlementStatus(stored.seqNo, ssRefunded, remarks) == 0) {
        // Its refund is written: a mark of an unknown one has done its work.
        store->DropRefundUnknownMarks(stored);
        ShowPopupMessage(WithReceiptNote(doneText, store->ReceiptFailed()));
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
    platform::Notice::Show(this, UnrecordedRefundNotice(place, stored, refundedYen));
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
    ShowPopupMessage(WithReceiptNote(doneText, receiptFailed));
}

void Tf_5_2::RecordUnknownRefund(const StoredSettlement& stored, const QString& transId)
{
    if (transId != stored.row.tracking)
        qWarning("refund of row %lld of unknown outcome names transaction %s, the row %s",
            static_cast<long long>(stored.seqNo), qPrintable(transId), qPrintable(stored.row.tracking));
    // The row is listed anew with "返金" off; the keyboard carries on in the list.
    ListBox1->setFocus(Qt::OtherFocusReason);
    const QString triedAt = RemarksNow(QStringLiteral("返金日："));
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
