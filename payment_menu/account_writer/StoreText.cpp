/*
 * Turns the store's bytes into UTF-8 text and records the encoding they were in, then encodes
 * edited text back into that same encoding. Every conversion goes through iconv except UTF-8
 * itself, which is only validated. DecodeStore picks the encoding, EncodeStore reuses it, and
 * Holds checks beforehand whether a value survives the trip.
 */
#include "StoreText.h"

#include "AccountInput.h"

#include <cerrno>
#include <iconv.h>

namespace account_writer {

namespace {

const std::string kUtf8Bom = "\xEF\xBB\xBF";
const std::string kUtf16LeBom = "\xFF\xFE";
const std::string kUtf16BeBom = "\xFE\xFF";

// Converts the whole text or nothing: a character the target lacks is an
// answer, never a '?'.
std::optional<std::string> Convert(const char* from, const char* to, const std::string& input)
{
    const iconv_t converter = ::iconv_open(to, from);
    if (converter == iconv_t(-1))
        return std::nullopt;
    // Leaves room for four output bytes per input byte; if that ever ran short, iconv would fail
    // and the result would be empty.
    std::string output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    const size_t done = ::iconv(converter, &in, &inLeft, &out, &outLeft);
    // The text counts as whole only when iconv took every input byte without error and then
    // flushed its final state without error.
    const bool whole = done != size_t(-1) && inLeft == 0
        && ::iconv(converter, nullptr, nullptr, &out, &outLeft) != size_t(-1);
    ::iconv_close(converter);
    if (!whole)
        return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

const char* EncodingName(StoreEncoding encoding)
{
    switch (encoding) {
    case StoreEncoding::Utf8:
    // Both UTF-8 kinds are the same to iconv; the callers skip or add the mark.
    case StoreEncoding::Utf8Bom: return "UTF-8";
    case StoreEncoding::Utf16Le: return "UTF-16LE";
    case StoreEncoding::Utf16Be: return "UTF-16BE";
    case StoreEncoding::Cp932: return "CP932";
    }
    return "UTF-8";
}

std::optional<StoreText> DecodeStore(const std::string& bytes)
{
    // Skips bom bytes, then validates UTF-8 or converts the rest; any failure gives nothing.
    const auto decoded = [&](StoreEncoding encoding, size_t bom) -> std::optional<StoreText> {
        const std::string body = bytes.substr(bom);
        if (encoding == StoreEncoding::Utf8 || encoding == StoreEncoding::Utf8Bom)
            return IsValidUtf8(body) ? std::optional<StoreText>(StoreText{body, encoding}) : std::nullopt;
        const std::optional<std::string> text = Convert(EncodingName(encoding), "UTF-8", body);
        return text ? std::optional<StoreText>(StoreText{*text, encoding}) : std::nullopt;
    };
    if (StartsWith(bytes, kUtf8Bom))
        return decoded(StoreEncoding::Utf8Bom, kUtf8Bom.size());
    if (StartsWith(bytes, kUtf16LeBom))
        return decoded(StoreEncoding::Utf16Le, kUtf16LeBom.size());
    if (StartsWith(bytes, kUtf16BeBom))
        return decoded(StoreEncoding::Utf16Be, kUtf16BeBom.size());
    // Bytes that are already valid UTF-8 are taken as they are, with no conversion.
    if (IsValidUtf8(bytes))
        return StoreText{bytes, StoreEncoding::Utf8};
    return decoded(StoreEncoding::Cp932, 0);
}

std::optional<std::string> EncodeStore(const std::string& utf8, StoreEncoding encoding)
{
    switch (encoding) {
    case StoreEncoding::Utf8: return utf8;
    case StoreEncoding::Utf8Bom: return kUtf8Bom + utf8;
    case StoreEncoding::Utf16Le:
    case StoreEncoding::Utf16Be: {
        const std::optional<std::string> body = Convert("UTF-8", EncodingName(encoding), utf8);
        if (!body)
            return std::nullopt;
        // iconv's UTF-16LE and UTF-16BE write no byte-order mark, so one is put in front to keep
        // the encoding recognisable on the next read.
        return (encoding == StoreEncoding::Utf16Le ? kUtf16LeBom : kUtf16BeBom) + *body;
    }
    case StoreEncoding::Cp932: return Convert("UTF-8", "CP932", utf8);
    }
    return std::nullopt;
}

bool Holds(const std::string& utf8, StoreEncoding encoding)
{
    // UTF-8 and UTF-16 hold every character, so for them validity is the only check.
    if (encoding != StoreEncoding::Cp932)
        return IsValidUtf8(utf8);
    const std::optional<std::string> stored = Convert("UTF-8", "CP932", utf8);
    return stored && Convert("CP932", "UTF-8", *stored) == utf8;
}

} // namespace account_writer
