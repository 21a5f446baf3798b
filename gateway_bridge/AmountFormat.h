// Amounts as the dialogs show them: whole yen with thousands separators.
#pragma once

#include <QString>

#include <cstdint>

// 1234567 -> "1,234,567"; -1500 -> "-1,500".
QString FormatThousands(int64_t value);
