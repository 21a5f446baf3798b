// One row of the settlement history, as the store writes it and the receipt
// prints it, with the texts each screen shows for its codes.
#pragma once

#include <QString>

#include <cstdint>

enum SettlementType : int {
    stTest = 0, // only the settings screen's test receipt; never stored
    stBitcoin = 1,
    stWeChatPay = 2,
    stAlipay = 3,
};

enum SettlementStatus : int {
    ssPaid = 0,
    ssCancelled = 1, // known to the screens, written by nobody
    ssRefunded = 2,
};

// The ten values of a row other than seq_no, in column order.
struct SettlementRow {
    int type = stTest;
    QString date; // "yyyy/mm/dd hh:nn:ss", local time
    QString tracking;
    QString yen;
    QString base;
    QString rate;
    int status = ssPaid;
    QString staff;
    QString remarks;
    bool coordinated = false;

    bool operator==(const SettlementRow&) const = default;
};

// A row as read back from the file.
struct StoredSettlement {
    std::int64_t seqNo = 0;
    SettlementRow row;

    bool operator==(const StoredSettlement&) const = default;
};

// "Test", "Bitcoin", "WeChatPay", "Alipay"; empty for an unknown code.
QString SettlementTypeReceiptText(int type);
// "bitcoin", "wechatpay", "Alipay"; empty for any other code.
QString SettlementTypeListText(int type);
// "決済完了", "決済キャンセル", "返金完了"; empty for any other code.
QString SettlementStatusListText(int status);
// "支払" for paid, "返金" for refunded; empty when no receipt is printed.
QString SettlementStatusReceiptCategory(int status);
