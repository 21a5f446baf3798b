#include "pos/PosSettlement.h"

#include "pos/DBUtil.h"

#include <QCoreApplication>

namespace {

// Only separates the parts of a statement; the server ignores it.
const QString kBlanks(29, u' ');

// Runs one INSERT ... RETURNING id on a connection of its own. A row counts as
// written only once its transaction has committed: an id the server then
// throws away must not reach the host as a record id.
int InsertReturningId(const QString& statement, const QStringList& values)
{
    try {
        DBUtil db(QCoreApplication::instance(), QString(), QString());
        db.Connect(true, QString(), QString());
        db.ClearSql();
        db.ParamValues = values;
        int id = -1;
        if (db.SelectRow(statement) && db.HasRows())
            id = db.Query.FieldByName(QStringLiteral("id")).AsInteger();
        else
            db.Rollback();
        db.Disconnect();
        return id;
    } catch (const std::exception&) {
        // The caller logs the reply's data instead; the DBUtil is gone by now.
        return -1;
    }
}

} // namespace

int InsertPosSettlement(const PosGatewaySettlement& settlement)
{
    QString statement = QStringLiteral("INSERT INTO settlement") + kBlanks
                        + QStringLiteral("(settledate, settletime, terminalid, kameiteninfo, paykubun, settlekubun, reserve");
    if (settlement.refund)
        statement += QStringLiteral(", cancel_slipdate, cancel_slipno");
    statement += QStringLiteral(")") + kBlanks + QStringLiteral("VALUES") + kBlanks
                 + QStringLiteral("(now(), now(), :LIT_terminalid, :LIT_kameiteninfo, :LIT_paykubun, 1, :LIT_reserve");
    QStringList values{settlement.terminalId, settlement.transId, settlement.serviceId, settlement.reply};
    if (settlement.refund) {
        statement += QStringLiteral(", :LIT_cancel_slipdate, :INT_cancel_slipno");
        // yyyy-mm-dd reads as the same date whatever the server's date style;
        // an unusable one makes the insert fail rather than book the refund
        // against a slip it did not cancel.
        values << settlement.refundedSlipDate << settlement.refundedSlipNo;
    }
    statement += QStringLiteral(")") + kBlanks + QStringLiteral("RETURNING id");
    return InsertReturningId(statement, values);
}

int InsertPosNoCoordinationSettlement()
{
    return InsertReturningId(QStringLiteral("INSERT INTO settlement") + kBlanks
                                 + QStringLiteral("(settledate, settletime, terminalid, settlekubun, reserve)") + kBlanks
                                 + QStringLiteral("VALUES") + kBlanks
                                 + QStringLiteral("(now(), now(), :LIT_terminalid, 1, :LIT_reserve)") + kBlanks
                                 + QStringLiteral("RETURNING id"),
                             {QStringLiteral("Univa非連動"), QStringLiteral("no coordination")});
}
