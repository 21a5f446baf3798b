/*
 * Builds the two refund lookups as the settlement table left-joined to a journal table on slip
 * date and slip number, optionally narrowed by wallet name, and runs them through NewestSale.
 * NewestSale opens its own DBUtil connection with a transaction, binds the values in marker order
 * and reads the requested columns through FieldByName. Because of ORDER BY S.id DESC, the row read
 * is the newest matching settlement. A PgError from SelectRow propagates after DBUtil has rolled
 * back and disconnected. Otherwise the transaction is committed and closed before the function
 * returns.
 */
#include "pos/SlipLookup.h"

#include "pos/DBUtil.h"

#include <QCoreApplication>

namespace {

// Blanks only separate the parts of a statement.
const QString kBlanks29(29, u' ');
const QString kBlanks35(35, u' ');

// The journal is one of two fixed tables; a name from anywhere else would
// end up in the statement text, so it is refused.
QString CheckedJournal(const QString& journalTable)
{
    if (journalTable != u"journal_denpyo" && journalTable != u"journal_denpyo_tr")
        throw platform::PgError(QStringLiteral("unknown journal table: ") + journalTable);
    return journalTable;
}

QString FromJoinedJournal(const QString& journalTable)
{
    // The left join keeps settlements that have no matching journal row; their JD columns come
    // back as SQL NULL.
    return kBlanks29 + QStringLiteral("FROM settlement S") + kBlanks29 + QStringLiteral("LEFT JOIN ")
           + CheckedJournal(journalTable) + QStringLiteral(" JD ON S.slipdate = JD.日付 and S.slipno = JD.伝票no")
           + kBlanks29;
}

void AddWalletFilter(QString& statement, QStringList& values, const QString& walletName)
{
    if (walletName.isEmpty())
        return;
    // Extends the WHERE clause, so it must run before the caller appends ORDER BY.
    statement += QStringLiteral(" and S.terminalid LIKE :LIT_terminalid");
    // Wrapped in % so that LIKE matches the name anywhere in terminalid.
    values << u'%' + walletName + u'%';
}

std::optional<SaleRow> NewestSale(const QString& statement, const QStringList& values, const QStringList& columns)
{
    DBUtil db(QCoreApplication::instance(), QString(), QString());
    // The result is not checked. When Connect fails, SelectRow raises its not-connected PgError.
    db.Connect(true, QString(), QString());
    db.ClearSql();
    db.ParamValues = values;
    std::optional<SaleRow> row;
    // SelectRow either returns true or throws, so HasRows alone decides whether a row is read.
    if (db.SelectRow(statement) && db.HasRows()) {
        DBQuery* rows = db.GetResultSet();
        SaleRow fields;
        for (const QString& column : columns)
            fields.push_back(rows->FieldByName(column));
        row = std::move(fields);
    }
    // Reached only without an exception, and commits the transaction opened by Connect.
    db.Disconnect();
    return row;
}

} // namespace

std::optional<SaleRow> FindSaleBySlip(const QString& journalTable, const QDate& slipDate, int slipNo,
                                      const QString& walletName)
{
    QString statement = QStringLiteral("SELECT S.kameiteninfo, JD.クレジット") + FromJoinedJournal(journalTable)
                        + QStringLiteral("WHERE S.slipdate = :LIT_slipdate and") + kBlanks35
                        + QStringLiteral("S.slipno = :INT_slipno");
    // The date goes as yyyy-MM-dd text under an untyped LIT marker.
    QStringList values{slipDate.toString(QStringLiteral("yyyy-MM-dd")), QString::number(slipNo)};
    AddWalletFilter(statement, values, walletName);
    statement += QStringLiteral(" ORDER BY S.id DESC");
    return NewestSale(statement, values, {QStringLiteral("kameiteninfo"), QStringLiteral("クレジット")});
}

std::optional<SaleRow> FindSaleByTransNo(const QString& journalTable, const QString& transNo,
                                         const QString& walletName)
{
    QString statement = QStringLiteral("SELECT S.slipdate, S.slipno, JD.クレジット") + FromJoinedJournal(journalTable)
                        + QStringLiteral("WHERE S.kameiteninfo = :LIT_kameiteninfo");
    QStringList values{transNo};
    AddWalletFilter(statement, values, walletName);
    statement += QStringLiteral(" ORDER BY S.id DESC");
    return NewestSale(statement, values,
                      {QStringLiteral("slipdate"), QStringLiteral("slipno"), QStringLiteral("クレジット")});
}
