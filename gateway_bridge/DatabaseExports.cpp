// The two exports that give a POS host access to the library's database
// layer. They need no QApplication: nothing here touches a widget.
#include "pos/DBUtil.h"
#include "wallets/WalletTable.h"

#include "shared/VelumoExports.h"

#include <QCoreApplication>

#include <vector>

namespace {

// Payment kinds that the POS table qrmst must list: those of the enabled
// wallets, except the generic smartphone payment, which stands for the
// others rather than for a wallet of its own.
std::vector<int> PayCheckKinds()
{
    std::vector<int> kinds;
    for (int i = 0; i < WalletCount; ++i) {
        if (WalletTable[i].enabled && i != GenericWalletIndex)
            kinds.push_back(WalletTable[i].payKind);
    }
    return kinds;
}

} // namespace

extern "C" VELUMO_EXPORT void ShowDllCloseFDManager(void)
{
    try {
        DBUtil db(QCoreApplication::instance(), QString(), QString());
        db.Manager.Close();
    } catch (...) {
        // Failures never cross the library boundary.
    }
}

extern "C" VELUMO_EXPORT bool ShowDllPayCheck(void)
{
    try {
        const std::vector<int> kinds = PayCheckKinds();
        DBUtil db(QCoreApplication::instance(), QString(), QString());
        QString markers;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            markers += (i ? QStringLiteral(",:INT_") : QStringLiteral(":INT_")) + QString::number(i);
            db.ParamValues.append(QString::number(kinds[i]));
        }
        db.Connect(true, QString(), QString());
        db.ClearSql();
        bool ok = false;
        if (db.SelectRow(QStringLiteral("SELECT count(決済連動区分) as cnt FROM qrmst WHERE 決済連動区分 IN (") +
                         markers + u')') &&
            db.HasRows())
            ok = db.Query.FieldByName(QStringLiteral("cnt")).AsLargeInt() == static_cast<qint64>(kinds.size());
        db.Disconnect();
        return ok;
    } catch (...) {
        return false;
    }
}
