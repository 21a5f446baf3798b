/*
 * Queries the POS database for the payment kinds whose use flag is 1 or 3, sorted by display order
 * and then by card content, and returns each row's payment kind and display order. Any
 * std::exception gives an empty list, and so does a select that fails or returns no rows.
 */
#include "pos/WalletKinds.h"

#include "pos/DBUtil.h"

#include <QCoreApplication>

std::vector<QrKindRecord> LoadInUseQrKinds()
{
    std::vector<QrKindRecord> records;
    try {
        DBUtil db(QCoreApplication::instance(), QString(), QString());
        db.Connect(true, QString(), QString());
        db.ClearSql();
        // The blanks only keep the select list apart from FROM.
        if (db.SelectRow(QStringLiteral("SELECT カード内容, 決済連動区分, 使用フラグ, 表示順, Count(カード内容) Over() As Cnt")
                         + QString(34, u' ')
                         + QStringLiteral("FROM qrmst where 使用フラグ = 1 or 使用フラグ = 3 ORDER BY 表示順, カード内容"))
            && db.HasRows()) {
            DBQuery* rows = db.GetResultSet();
            for (rows->First(); !rows->Eof(); rows->Next())
                records.push_back({rows->FieldByName(QStringLiteral("決済連動区分")).AsInteger(),
                                   rows->FieldByName(QStringLiteral("表示順")).AsInteger()});
        }
        db.Disconnect();
    } catch (const std::exception&) {
        // Without the POS's list the dialog shows the wallet's own picture.
        return {};
    }
    return records;
}
