// The payment kinds the POS marks as in use, for the icon grid of the
// generic smartphone wallet.
#pragma once

#include <vector>

struct QrKindRecord {
    int payKind = 0;       // 決済連動区分
    int displayOrder = 0;  // 表示順
};

// In the POS's display order. Empty when the database cannot be reached or
// lists nothing; such failures are not reported.
std::vector<QrKindRecord> LoadInUseQrKinds();
