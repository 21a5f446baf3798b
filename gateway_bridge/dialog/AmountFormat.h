// Amounts as the dialogs show them: whole yen with thousands separators.
#pragma once

#include <QString>

#include <cstdint>

// 1234567 -> "1,234,567"; -1500 -> "-1,500".
QString FormatThousands(int64_t value);

// An amount as the dialogs show it: the yen sign, then the grouped number
// (-1500 -> "¥-1,500"). The sign is U+00A5: Japanese fonts draw the code page's
// backslash as the yen, ours do not, so the screen gets the yen itself; files
// and records in code page 932 keep their byte.
QString YenAmount(int64_t value);
inline constexpr char16_t kYenSign = u'\u00A5';
