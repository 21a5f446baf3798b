// The POS settlement a refund cancels, found by its slip or by the gateway's
// transaction id, with the credit amount of the slip's journal row.
#pragma once

#include "pos/DBQuery.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

// The newest settlement's values by the lookup's columns, in their order.
// Values are read afterwards, so that each caller decides what an unreadable
// one means. No value when nothing matched.
using SaleRow = std::vector<DBField>;

// journalTable: the journal of the slips (training mode has its own);
// walletName: only settlements whose terminal id contains it count; empty
// for every wallet. Both run on a connection of their own and raise
// platform::PgError when the database fails.

// Columns: kameiteninfo, クレジット.
std::optional<SaleRow> FindSaleBySlip(const QString& journalTable, const QDate& slipDate, int slipNo,
                                      const QString& walletName);
// Columns: slipdate, slipno, クレジット.
std::optional<SaleRow> FindSaleByTransNo(const QString& journalTable, const QString& transNo,
                                         const QString& walletName);
