// Amounts as the menu shows them: whole yen with thousands separators.
#pragma once

#include <QString>

#include <cstdint>

// 1234567 -> "1,234,567", -1500 -> "-1,500", 0 -> "0". Independent of the
// machine's regional settings: a till shows "," whatever its locale says.
QString FormatThousands(std::int64_t value);
