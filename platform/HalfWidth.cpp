// Half-width conversion of scanned codes and similar texts: a scanner or an
// input method may deliver full-width forms, the gateway expects ASCII.
#include "platform/Text.h"

#include <array>

namespace platform::Text {

namespace {

constexpr char16_t kVoicedMark = 0xFF9E;     // ﾞ
constexpr char16_t kSemiVoicedMark = 0xFF9F; // ﾟ

struct HalfKana {
    char16_t base; // 0: no half-width form, the character stays
    char16_t mark; // 0, kVoicedMark or kSemiVoicedMark
};

constexpr char16_t kFirstKatakana = 0x30A1; // ァ
constexpr char16_t kLastKatakana = 0x30FC;  // ー

// Indexed from U+30A1; the voiced forms are the plain form plus a mark.
constexpr std::array<HalfKana, kLastKatakana - kFirstKatakana + 1> kKatakana = {{
    {0xFF67, 0}, {0xFF71, 0}, {0xFF68, 0}, {0xFF72, 0}, {0xFF69, 0}, // ァアィイゥ
    {0xFF73, 0}, {0xFF6A, 0}, {0xFF74, 0}, {0xFF6B, 0}, {0xFF75, 0}, // ウェエォオ
    {0xFF76, 0}, {0xFF76, kVoicedMark}, {0xFF77, 0}, {0xFF77, kVoicedMark}, // カガキギ
    {0xFF78, 0}, {0xFF78, kVoicedMark}, {0xFF79, 0}, {0xFF79, kVoicedMark}, // クグケゲ
    {0xFF7A, 0}, {0xFF7A, kVoicedMark},                                     // コゴ
    {0xFF7B, 0}, {0xFF7B, kVoicedMark}, {0xFF7C, 0}, {0xFF7C, kVoicedMark}, // サザシジ
    {0xFF7D, 0}, {0xFF7D, kVoicedMark}, {0xFF7E, 0}, {0xFF7E, kVoicedMark}, // スズセゼ
    {0xFF7F, 0}, {0xFF7F, kVoicedMark},                                     // ソゾ
    {0xFF80, 0}, {0xFF80, kVoicedMark}, {0xFF81, 0}, {0xFF81, kVoicedMark}, // タダチヂ
    {0xFF6F, 0}, {0xFF82, 0}, {0xFF82, kVoicedMark},                        // ッツヅ
    {0xFF83, 0}, {0xFF83, kVoicedMark}, {0xFF84, 0}, {0xFF84, kVoicedMark}, // テデトド
    {0xFF85, 0}, {0xFF86, 0}, {0xFF87, 0}, {0xFF88, 0}, {0xFF89, 0},        // ナニヌネノ
    {0xFF8A, 0}, {0xFF8A, kVoicedMark}, {0xFF8A, kSemiVoicedMark},          // ハバパ
    {0xFF8B, 0}, {0xFF8B, kVoicedMark}, {0xFF8B, kSemiVoicedMark},          // ヒビピ
    {0xFF8C, 0}, {0xFF8C, kVoicedMark}, {0xFF8C, kSemiVoicedMark},          // フブプ
    {0xFF8D, 0}, {0xFF8D, kVoicedMark}, {0xFF8D, kSemiVoicedMark},          // ヘベペ
    {0xFF8E, 0}, {0xFF8E, kVoicedMark}, {0xFF8E, kSemiVoicedMark},          // ホボポ
    {0xFF8F, 0}, {0xFF90, 0}, {0xFF91, 0}, {0xFF92, 0}, {0xFF93, 0},        // マミムメモ
    {0xFF6C, 0}, {0xFF94, 0}, {0xFF6D, 0}, {0xFF95, 0}, {0xFF6E, 0},        // ャヤュユョ
    {0xFF96, 0},                                                            // ヨ
    {0xFF97, 0}, {0xFF98, 0}, {0xFF99, 0}, {0xFF9A, 0}, {0xFF9B, 0},        // ラリルレロ
    {0, 0}, {0xFF9C, 0}, {0, 0}, {0, 0}, {0xFF66, 0}, {0xFF9D, 0},          // ヮワヰヱヲン
    {0xFF73, kVoicedMark}, {0, 0}, {0, 0},                                  // ヴヵヶ
    {0xFF9C, kVoicedMark}, {0, 0}, {0, 0}, {0xFF66, kVoicedMark},           // ヷヸヹヺ
    {0xFF65, 0}, {0xFF70, 0},                                               // ・ー
}};
static_assert(kKatakana[0x30AC - kFirstKatakana].mark == kVoicedMark);      // ガ
static_assert(kKatakana[0x30D1 - kFirstKatakana].mark == kSemiVoicedMark);  // パ
static_assert(kKatakana[0x30F3 - kFirstKatakana].base == 0xFF9D);           // ン
static_assert(kKatakana[0x30F4 - kFirstKatakana].base == 0xFF73);           // ヴ
static_assert(kKatakana.back().base == 0xFF70);                             // ー

char16_t halfPunctuation(char16_t c)
{
    switch (c) {
    case 0x3001: return 0xFF64; // 、
    case 0x3002: return 0xFF61; // 。
    case 0x300C: return 0xFF62; // 「
    case 0x300D: return 0xFF63; // 」
    case 0x3099:                // combining voiced mark
    case 0x309B: return kVoicedMark;
    case 0x309A:                // combining semi-voiced mark
    case 0x309C: return kSemiVoicedMark;
    default: return 0;
    }
}

} // namespace

QString ToHalfWidth(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c >= 0xFF01 && c <= 0xFF5E) {
            result.append(QChar(char16_t(c - 0xFF01 + 0x21)));
        } else if (c == 0x3000) {
            result.append(QLatin1Char(' '));
        } else if (c >= kFirstKatakana && c <= kLastKatakana && kKatakana[c - kFirstKatakana].base != 0) {
            const HalfKana& kana = kKatakana[c - kFirstKatakana];
            result.append(QChar(kana.base));
            if (kana.mark)
                result.append(QChar(kana.mark));
        } else if (const char16_t half = halfPunctuation(c)) {
            result.append(QChar(half));
        } else {
            result.append(qc);
        }
    }
    return result;
}

} // namespace platform::Text
