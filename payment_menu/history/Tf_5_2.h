// The history screen: lists the settlement history by kind and day, and
// refunds a paid WeChat Pay or Alipay row through the library that took it.
#pragma once

#include "amount/PaymentLibraryCall.h"
#include "store/SettlementRow.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class DayFilterEdit;
class MenuProgram;
class PopupMessage;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class Tf_5_2 : public QWidget {
    Q_OBJECT
public:
    explicit Tf_5_2(MenuProgram& program);
    ~Tf_5_2() override;

    // Every opening from the main menu starts afresh: no popup of the last
    // visit, what waits in the settlement journal written, no kind filter,
    // today, search, and the focus in the list; then refunds in the journal
    // without a row of their own are told.
    void ResetAndSearch();

    void ShowPopupMessage(const QString& text);

    // Passed as the training flag of both refunds; never set.
    bool trainingMode = false;

    // The amount a refund sends for a stored amount: its negation. Empty when
    // the stored text is not a positive whole number of yen that fits the
    // libraries' 32-bit amount: negating anything else would not refund.
    static std::optional<std::int32_t> RefundAmount(const QString& storedYen);

    // Whether "返金" may be offered for the row.
    bool IsRefundable(const StoredSettlement& stored) const;

private:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ListBox1ItemClick(QListWidgetItem* item);

    void AddHistoryRow(const StoredSettlement& stored);

    // What the journals and the history hold of a row when a refund of it is
    // decided.
    enum class RowNow {
        Gone,          // not in the history (any more)
        NotRefundable, // a kind or amount no refund takes
        Refunded,      // refunded, or a settled refund of it waits in the journal
        Marked,        // paid, with a refund of unknown outcome
        Refundable,    // paid
    };
    // Reads the journals again (under their locks), then the row into
    // `stored`, and lists the row anew when the list shows it otherwise.
    // Empty when the history could not be read (the cashier is told).
    std::optional<RowNow> LookAtRowNow(std::int64_t seqNo, StoredSettlement& stored);
    void ShowRowAsItIs(std::int64_t seqNo, const std::optional<StoredSettlement>& stored);

    // Each returns true when the row changed and is to be listed anew:
    // refunded, or marked as a refund of unknown outcome. marked: the row
    // was so marked when the refund was decided.
    bool RefundByQuenwick(const StoredSettlement& stored, bool marked);
    bool RefundByVelumo(const StoredSettlement& stored, bool marked);
    // The outcome of either library's refund call: its popup, and the row
    // marked refunded when the library settled.
    bool FinishRefund(const StoredSettlement& stored, LibraryCallStatus status, std::int32_t settledAmount, bool marked);
    // A refund the customer has had: the row refunded with `remarks` (or,
    // when it cannot be written, the journal keeps it), its receipt, and
    // `doneText` in the popup.
    void RecordSettledRefund(
        const StoredSettlement& stored, std::int64_t refundedYen, const QString& remarks, const QString& doneText);
    // The management screen shows the refund of a marked row done.
    void RecordConfirmedRefund(const StoredSettlement& stored);
    void RecordUnknownRefund(const StoredSettlement& stored, const QString& transId);
    void ShowDatabaseError(const std::exception& error);

    MenuProgram& program_;

    QWidget* Layout1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    DayFilterEdit* DateEdit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QWidget* Layout2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    PopupMessage* Popup1 = nullptr;

    // Flips after every row added, across searches, for the whole run.
    bool rowShading_ = true;
};
