/*
 * Turns stored type and status codes into the texts that the lists and receipts show. Any code a
 * switch does not list gives an empty string.
 */
#include "store/SettlementRow.h"

QString SettlementTypeReceiptText(int type)
{
    switch (type) {
    case stTest: return QStringLiteral("Test");
    case stBitcoin: return QStringLiteral("Bitcoin");
    case stWeChatPay: return QStringLiteral("WeChatPay");
    case stAlipay: return QStringLiteral("Alipay");
    default: return QString();
    }
}

// Unlike the receipt texts, stTest gets none here, and the names are lower case except Alipay.
QString SettlementTypeListText(int type)
{
    switch (type) {
    case stBitcoin: return QStringLiteral("bitcoin");
    case stWeChatPay: return QStringLiteral("wechatpay");
    case stAlipay: return QStringLiteral("Alipay");
    default: return QString();
    }
}

QString SettlementStatusListText(int status)
{
    switch (status) {
    case ssPaid: return QStringLiteral("決済完了");
    case ssCancelled: return QStringLiteral("決済キャンセル");
    case ssRefunded: return QStringLiteral("返金完了");
    default: return QString();
    }
}

QString SettlementStatusReceiptCategory(int status)
{
    switch (status) {
    case ssPaid: return QStringLiteral("支払");
    case ssRefunded: return QStringLiteral("返金");
    default: return QString();
    }
}
