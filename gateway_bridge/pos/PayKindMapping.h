// Which POS payment kind a settled reply books, and which wallet row names it.
#pragma once

#include <QString>

struct PayKindChoice {
    int payKind = 0;
    int row = 0; // wallet row whose display name the POS row carries
};

// serviceId and wallet as the gateway's reply gave them ("14" and "" when it
// named none); walletIndex is the dialog's wallet, demoSettlement the row a
// demo of the generic wallet books as.
PayKindChoice MapPayKind(const QString& serviceId, const QString& wallet, bool demo, int walletIndex,
                         int demoSettlement);
