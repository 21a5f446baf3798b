// The arguments a payment call is refused for before its dialog is shown.
#pragma once

#include <QString>

#include <cstdint>

// Rows 0..20 of the wallet table; anything else is refused before any
// part of the library looks the wallet up.
bool IsKnownWallet(int32_t walletIndex);
QString WalletUnavailableText();

// The first refusal that applies to a pass, in the order the operator is to
// hear them, or an empty text when the pass may run.
QString RefusalText(int32_t amount, const QString& transNo, bool demo, int32_t walletIndex);
