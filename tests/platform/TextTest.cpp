/*
 * Tests the platform text helpers. These cover code page 932 conversion in both directions, byte
 * width, byte-wise truncation and a reusable encoder. They also cover folding full-width forms to
 * half-width, and decoding file text, where a byte order mark decides the encoding, else valid
 * UTF-8, else code page 932. Encoding then decoding must return the same text and encoding, and
 * CanEncode accepts a text for an encoding only when it reads back exactly as typed.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace platform::Text;

namespace {

// Wraps a UTF-16 literal so the tables can hold Japanese text without escapes.
QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(Cp932, ConvertsBothWaysByteForByte)
{
    struct Case {
        const char16_t* text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {u"Alipay 1,000", "Alipay 1,000"},
        {u"決済", "\x8c\x88\x8d\xcf"},
        {u"局番：", "\x8b\xc7\x94\xd4\x81\x46"},
        {u"ｶﾞ", "\xb6\xde"},          // half-width katakana is single-byte
        {u"①", "\x87\x40"},           // a vendor extension of the code page
        {u"～", "\x81\x60"},           // full-width tilde, not the wave dash
        {u"\\~", "\\~"},              // the ASCII range stays ASCII
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u(c.text).toStdString());
        EXPECT_EQ(ToCp932(u(c.text)), c.bytes);
        // Decoding is checked from a QByteArray and from a NUL-terminated C string; no case
        // contains a NUL byte, so both must agree.
        EXPECT_EQ(FromCp932(c.bytes), u(c.text));
        EXPECT_EQ(FromCp932(c.bytes.constData()), u(c.text));
        // The width is the encoded byte count, for example 4 for the two characters 決済.
        EXPECT_EQ(Cp932Width(u(c.text)), c.bytes.size());
    }
}

TEST(Cp932, CharactersWithoutAFormBecomeOneQuestionMarkEach)
{
    // é has no form in the code page, so it becomes a single '?'.
    EXPECT_EQ(ToCp932(u(u"caf\u00e9")), QByteArray("caf?"));
    EXPECT_EQ(ToCp932(u(u"A\U0001F600B")), QByteArray("A?B"));  // a surrogate pair is one character
    // A lone surrogate yields one '?' whether text follows it or not, and the following x is kept.
    EXPECT_EQ(ToCp932(QString(QChar(0xD800)) + "x"), QByteArray("?x")); // lone surrogate
    EXPECT_EQ(ToCp932(QString(QChar(0xD800))), QByteArray("?"));
    EXPECT_EQ(ToCp932(u(u"決\u00e9済")), QByteArray("\x8c\x88?\x8d\xcf"));
}

// One kept encoder gives every text what a fresh conversion gives, also
// after a text that ended in a character without a form or a lone surrogate.
TEST(Cp932, KeptEncoderConvertsEachTextAfresh)
{
    // The list mixes an empty text, a lone surrogate and characters without a form. Two rounds
    // show that nothing from one text carries over into the next.
    const QString texts[] = {u(u"決済"), QString(QChar(0xD800)), u(u"A\U0001F600"), QString(), u(u"caf\u00e9"),
                             u(u"ｶﾞ支払"), QStringLiteral("plain")};
    Cp932Encoder encoder;
    for (int round = 0; round < 2; ++round) {
        for (const QString& text : texts)
            EXPECT_EQ(encoder.Encode(text), ToCp932(text)) << text.toStdString();
    }
}

TEST(Cp932, BytesThatAreNoCp932BecomeReplacementCharacters)
{
    // Each undefined or cut-off sequence becomes one U+FFFD, and the bytes around it still decode
    // normally.
    EXPECT_EQ(FromCp932(QByteArray("A\x81")), u(u"A\uFFFD"));     // lead byte cut off at the end
    EXPECT_EQ(FromCp932(QByteArray("\xa0" "B")), u(u"\uFFFDB"));   // undefined single byte
    EXPECT_EQ(FromCp932(QByteArray("\x8c\x88\xff\x8d\xcf")), u(u"決\uFFFD済"));
    // A null pointer and an empty array both give an empty QString.
    EXPECT_EQ(FromCp932(static_cast<const char*>(nullptr)), QString());
    EXPECT_EQ(FromCp932(QByteArray()), QString());
}

TEST(Cp932, LeftCutsOnBytesEvenInsideACharacter)
{
    // Two double-byte characters plus one ASCII letter make 5 bytes.
    const QByteArray text = ToCp932(u(u"支払A"));
    ASSERT_EQ(text.size(), 5);
    // Cutting at 3 splits the second character; Cp932Left does not back off to a character
    // boundary.
    EXPECT_EQ(Cp932Left(text, 3), text.left(3));
    EXPECT_EQ(Cp932Left(text, 5), text);
    EXPECT_EQ(Cp932Left(text, 99), text);
    EXPECT_EQ(Cp932Left(text, 0), QByteArray());
    // Zero and negative lengths give nothing, and a length past the end gives the whole text.
    EXPECT_EQ(Cp932Left(text, -1), QByteArray());
}

// A voiced or semi-voiced katakana becomes two half-width characters, the base plus a separate
// mark, so ガ turns into ｶﾞ.
TEST(HalfWidth, ConvertsFullWidthFormsAndLeavesTheRest)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"２８１２３４５６７８９０１２３４５６", u"281234567890123456"},
        {u"ＡＢｃ！＃～", u"ABc!#~"},
        {u"a\u3000b", u"a b"},
        {u"アイウエオン", u"ｱｲｳｴｵﾝ"},
        {u"ァッャュョヲ", u"ｧｯｬｭｮｦ"},
        {u"ガパヴ", u"ｶﾞﾊﾟｳﾞ"},
        {u"ダヂヅデド", u"ﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ"},
        {u"ボポ", u"ﾎﾞﾎﾟ"},
        {u"ー。「」、・", u"ｰ｡｢｣､･"},
        {u"カ\u3099", u"ｶﾞ"}, // a separately written voiced mark
        // No half-width form, or not full-width at all: unchanged.
        {u"ヰヱヮヵヶ", u"ヰヱヮヵヶ"},
        {u"ひらがな漢字ｱ123￥", u"ひらがな漢字ｱ123￥"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u(c.in).toStdString());
        EXPECT_EQ(ToHalfWidth(u(c.in)), u(c.out));
    }
}

// Empty input counts as UTF-8, and bytes that are not valid UTF-8 fall through to code page 932.
TEST(FileText, ByteOrderMarkDecidesThenUtf8ThenCp932)
{
    struct Case {
        QByteArray bytes;
        FileEncoding encoding;
        const char16_t* text;
    };
    const Case cases[] = {
        {"key=1", FileEncoding::Utf8, u"key=1"},
        {"\xe6\xb1\xba", FileEncoding::Utf8, u"決"},
        {"\x8c\x88\x8d\xcf", FileEncoding::Cp932, u"決済"},
        {"\xef\xbb\xbf" "a", FileEncoding::Utf8Bom, u"a"},
        {QByteArray("\xff\xfe" "a\0", 4), FileEncoding::Utf16Le, u"a"},
        {QByteArray("\xfe\xff\0a", 4), FileEncoding::Utf16Be, u"a"},
        {"", FileEncoding::Utf8, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const DecodedText decoded = DecodeFileText(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(decoded.text, u(c.text));
    }
}

// For each encoding, the bytes must carry their own mark so that decoding finds the same encoding,
// and re-encoding must give identical bytes.
TEST(FileText, EveryEncodingRoundTripsWithItsMark)
{
    const QString text = u(u"[menu]\r\nstaff=山田 ｶﾞ\r\n");
    for (FileEncoding e : {FileEncoding::Utf8, FileEncoding::Utf8Bom, FileEncoding::Utf16Le,
                           FileEncoding::Utf16Be, FileEncoding::Cp932}) {
        SCOPED_TRACE(int(e));
        const QByteArray bytes = EncodeFileText(text, e);
        const DecodedText back = DecodeFileText(bytes);
        EXPECT_EQ(back.encoding, e);
        EXPECT_EQ(back.text, text);
        EXPECT_EQ(EncodeFileText(back.text, back.encoding), bytes);
    }
}

// CanEncode for code page 932 is true only when the text survives saving and reading back
// unchanged. The Unicode encodings accept every case in the table.
TEST(FileText, CodePage932HoldsOnlyWhatReadsBackAsTyped)
{
    const struct {
        const char16_t* text;
        bool cp932;
    } cases[] = {
        {u"", true},
        {u"SHOP 123 ?", true},
        {u"免税店 ｶﾀｶﾅ ①髙", true},
        {u"pässwörd", false},
        {u"€", false},
        {u"〜", false}, // saved as the full-width tilde's bytes, read back as "～"
        {u"～", true},
        {u"¥", false},  // saved as 0x5C, read back as "\"
        {u"\U0001F600", false},
        {u"\uFFFD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(u(c.text).toStdString());
        EXPECT_EQ(CanEncode(u(c.text), FileEncoding::Cp932), c.cp932);
        for (FileEncoding e : {FileEncoding::Utf8, FileEncoding::Utf8Bom, FileEncoding::Utf16Le, FileEncoding::Utf16Be})
            EXPECT_TRUE(CanEncode(u(c.text), e));
    }
    // Half a character is no text any file holds.
    EXPECT_FALSE(CanEncode(QString(QChar(0xD83D)), FileEncoding::Utf8));
}
