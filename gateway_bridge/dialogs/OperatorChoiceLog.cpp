/*
 * Writes an operator's button choice to the payment dialog's log at info level.
 */
#include "dialogs/OperatorChoiceLog.h"

#include "dialog/Velumo.h"

void LogOperatorChoice(const QString& screenName, const QString& caption)
{
    if (frmVelumo)
        frmVelumo->WriteLog(screenName + QStringLiteral("で「") + caption + QStringLiteral("」を選択しました"), LogInfo);
}
