// Operator choices in the sub-dialogs go to the payment dialog's log as
// screen name + "で「" + caption + "」を選択しました".
#pragma once

#include <QString>

// Written only while a payment dialog exists.
void LogOperatorChoice(const QString& screenName, const QString& caption);
