// The outbound half of the customer-display channel: the amount request (a
// POST the dialog waits for, a few tenths of a second at most) and the Init
// request (a GET nobody waits for). Plain HTTP to the display program on
// this machine.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class TfrmVelumo;

QString DisplayAmountUrl(const QString& walletCode, int32_t localServerPort);
// {"amountYen":"￥1,234"}
QByteArray DisplayAmountBody(int32_t amount);
// {"amountYen":"￥1,234", "btnReturn":"true"}: the retry dialog's repost.
QByteArray DisplayRepostBody(int32_t amount, int32_t displayFlag);
// Payment: operateType=1 ... totalFee; refund: operateType=3 ... refundFee.
QString DisplayInitUrl(const QString& walletCode, int32_t amount);

// Posts body to url and returns when the post has ended.
void PostToCustomerDisplay(const QString& url, const QByteArray& body);
// Starts the dialog's Init request without waiting for it.
void SendDisplayInit(TfrmVelumo* dialog);
