/*
 * Turns store bytes into UTF-16 text and back. Decoding picks the encoding by a byte order mark
 * (UTF-8, UTF-16LE, UTF-16BE), otherwise by whether every byte is valid UTF-8, and otherwise tries
 * code page 932 through iconv. The lenient form puts U+FFFD for bad input, while the exact form
 * refuses it. EncodeStore writes text in a given encoding and then decodes the result exactly,
 * refusing bytes that do not read back as the same text.
 */
#include "platform/RegistryStoreText.h"

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr char16_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// The character UTF-8 encodes at `at`, moving `at` past it; nothing (and
// `at` moved by one byte) for a byte that starts no valid sequence.
std::optional<char32_t> NextUtf8(std::string_view bytes, size_t& at)
{
    // at always moves past the lead byte, so a caller that gives up on a bad byte resumes at the
    // next one.
    const auto lead = static_cast<unsigned char>(bytes[at++]);
    if (lead < 0x80)
        return lead;
    size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // The lead byte fixes the sequence length, its payload bits and the least code point that
    // length may carry, which rules out overlong forms.
    if ((lead & 0xE0) == 0xC0)
        length = 2, code = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, code = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, code = lead & 0x07, least = 0x10000;
    else
        return std::nullopt;
    const size_t start = at;
    if (start - 1 + length > bytes.size())
        return std::nullopt;
    for (size_t k = 0; k + 1 < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[start + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, while C0 80 gives 0, below the least 0x80,
    // and is refused as overlong. Values above 0x10FFFF and surrogates are refused too.
    if (code < least || code > 0x10FFFF || IsSurrogate(code))
        return std::nullopt;
    at = start + length - 1;
    return code;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        // Above 0xFFFF the character becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D and 0xDC00 + 0x200, that is D83D DE00.
        out += char16_t(0xD800 + ((c - 0x10000) >> 10));
        out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// UTF-16 as bytes in the given order, and back; an odd last byte is no unit.
std::string Utf16Bytes(std::u16string_view text, bool littleEndian)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        const char low = char(unit & 0xFF);
        const char high = char(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

std::u16string Utf16Units(std::string_view bytes, bool littleEndian)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += littleEndian ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    }
    return text;
}

bool HasLoneSurrogate(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate followed by a low one is a pair, and both are skipped; any other
        // surrogate unit is lone.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (IsSurrogate(unit))
            return true;
    }
    return false;
}

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter()
    {
        if (Valid())
            ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as (iconv_t)-1, so a converter for an encoding the system lacks
    // is invalid and is never closed.
    bool Valid() const { return cd_ != iconv_t(-1); }
    size_t Convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        return ::iconv(cd_, const_cast<char**>(&in), &inLeft, &out, &outLeft);
    }
    void Reset() { ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

// Code page 932 to UTF-16. exactly: nothing unless every byte converts;
// otherwise a byte that starts no character becomes U+FFFD.
std::optional<std::u16string> FromCp932(std::string_view bytes, bool exactly)
{
    Converter converter("UTF-16LE", "CP932");
    if (!converter.Valid())
        return std::nullopt;
    // Every byte gives at most one UTF-16 unit.
    std::string output(bytes.size() * 2, '\0');
    const char* in = bytes.data();
    size_t inLeft = bytes.size();
    char* out = output.data();
    size_t outLeft = output.size();
    // Each failed call stops at the byte it cannot convert. The lenient form then writes U+FFFD,
    // low byte first as UTF-16LE wants, skips that byte and continues with a reset converter.
    while (inLeft > 0) {
        if (converter.Convert(in, inLeft, out, outLeft) != size_t(-1))
            break;
        if (exactly || outLeft < 2)
            return std::nullopt;
        *out++ = char(kReplacement & 0xFF);
        *out++ = char(kReplacement >> 8);
        outLeft -= 2;
        if (errno == EINVAL) // a lead byte with nothing after it
            break;
        ++in;
        --inLeft;
        converter.Reset();
    }
    output.resize(output.size() - outLeft);
    return Utf16Units(output, true);
}

std::optional<std::string> ToCp932(std::u16string_view text)
{
    Converter converter("CP932", "UTF-16LE");
    if (!converter.Valid())
        return std::nullopt;
    const std::string input = Utf16Bytes(text, true);
    // Room for two bytes per UTF-16 unit plus a margin. A partial conversion leaves inLeft
    // non-zero and is refused, as is any character that cannot be converted.
    std::string output(text.size() * 2 + 16, '\0');
    const char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    if (converter.Convert(in, inLeft, out, outLeft) == size_t(-1) || inLeft != 0)
        return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

std::optional<StoreText> Decode(std::string_view bytes, bool exactly)
{
    const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    // UTF-8 with a BOM is decoded without the mark. The exact form refuses an invalid body; the
    // lenient form maps bad bytes to U+FFFD.
    if (starts(kUtf8Bom)) {
        const std::string_view body = bytes.substr(kUtf8Bom.size());
        if (exactly && !IsValidUtf8(body))
            return std::nullopt;
        return StoreText{Utf16FromUtf8(body), StoreEncoding::Utf8Bom};
    }
    if (starts(kUtf16LeBom) || starts(kUtf16BeBom)) {
        const bool littleEndian = starts(kUtf16LeBom);
        const std::string_view body = bytes.substr(2);
        std::u16string text = Utf16Units(body, littleEndian);
        if (exactly && (body.size() % 2 != 0 || HasLoneSurrogate(text)))
            return std::nullopt;
        // In the lenient form, an odd trailing byte becomes one U+FFFD.
        if (body.size() % 2 != 0)
            text += kReplacement;
        return StoreText{std::move(text), littleEndian ? StoreEncoding::Utf16Le : StoreEncoding::Utf16Be};
    }
    // Without a mark, valid UTF-8 wins, and empty input counts as valid UTF-8. Only otherwise is
    // code page 932 tried.
    if (IsValidUtf8(bytes))
        return StoreText{Utf16FromUtf8(bytes), StoreEncoding::Utf8};
    std::optional<std::u16string> text = FromCp932(bytes, exactly);
    if (!text)
        return std::nullopt;
    return StoreText{std::move(*text), StoreEncoding::Cp932};
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        if (!NextUtf8(bytes, at))
            return false;
    }
    return true;
}

std::u16string Utf16FromUtf8(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size())
        AppendUtf16(text, NextUtf8(bytes, at).value_or(kReplacement));
    return text;
}

std::string Utf8FromUtf16(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate with a low one after it combines into one code point and consumes both
        // units; a lone surrogate becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
        else if (IsSurrogate(c))
            c = kReplacement;
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

std::u16string Utf16FromCp932(std::string_view bytes)
{
    // When iconv cannot convert at all, every byte becomes U+FFFD.
    return FromCp932(bytes, false).value_or(std::u16string(bytes.size(), kReplacement));
}

StoreText DecodeStore(std::string_view bytes)
{
    return *Decode(bytes, false);
}

std::optional<StoreText> DecodeStoreExactly(std::string_view bytes)
{
    return Decode(bytes, true);
}

std::optional<std::string> EncodeStore(std::u16string_view text, StoreEncoding encoding)
{
    if (HasLoneSurrogate(text))
        return std::nullopt;
    std::optional<std::string> bytes;
    switch (encoding) {
    case StoreEncoding::Utf8: bytes = Utf8FromUtf16(text); break;
    case StoreEncoding::Utf8Bom: bytes = std::string(kUtf8Bom) + Utf8FromUtf16(text); break;
    case StoreEncoding::Utf16Le: bytes = std::string(kUtf16LeBom) + Utf16Bytes(text, true); break;
    case StoreEncoding::Utf16Be: bytes = std::string(kUtf16BeBom) + Utf16Bytes(text, false); break;
    case StoreEncoding::Cp932: bytes = ToCp932(text); break;
    }
    // Read back the way every reader of the store will read it.
    const std::optional<StoreText> readBack = bytes ? DecodeStoreExactly(*bytes) : std::nullopt;
    if (!readBack || readBack->text != text)
        return std::nullopt;
    return bytes;
}

bool StoreEncodingHolds(std::u16string_view text, StoreEncoding encoding)
{
    if (HasLoneSurrogate(text))
        return false;
    // Only code page 932 can lack a character; it holds the text when converting there and back
    // gives the same text.
    if (encoding != StoreEncoding::Cp932)
        return true;
    const std::optional<std::string> bytes = ToCp932(text);
    return bytes && FromCp932(*bytes, true) == text;
}

const char* StoreEncodingName(StoreEncoding encoding)
{
    // Both UTF-8 forms give the same name.
    switch (encoding) {
    case StoreEncoding::Utf8:
    case StoreEncoding::Utf8Bom: return "UTF-8";
    case StoreEncoding::Utf16Le: return "UTF-16LE";
    case StoreEncoding::Utf16Be: return "UTF-16BE";
    case StoreEncoding::Cp932: return "CP932";
    }
    return "UTF-8";
}

} // namespace platform
