#include "WalletKinds.h"

// Minimal until the POS database layer is built: no kinds listed, so the
// dialog shows the wallet's own picture.
std::vector<QrKindRecord> LoadInUseQrKinds()
{
    return {};
}
