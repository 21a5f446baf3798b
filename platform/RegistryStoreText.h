// The registry store's bytes as text and back, in plain C++: the library, the
// menu and the account store's writer (which has no Qt) decide the store's
// encoding by one rule, so that none of them reads a store another wrote
// differently. A byte-order mark decides; without one, valid UTF-8 is UTF-8
// and anything else code page 932. The store is written back in the encoding
// it was read in; a new store is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class StoreEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Cp932 };

struct StoreText {
    std::u16string text;
    StoreEncoding encoding = StoreEncoding::Utf8;
};

// The text as a reader takes it: what is no text in the encoding the bytes
// look like becomes U+FFFD.
StoreText DecodeStore(std::string_view bytes);
// The same for a writer, which never writes back what it could not read:
// empty when any byte is no text in that encoding.
std::optional<StoreText> DecodeStoreExactly(std::string_view bytes);
// The bytes of `text` in `encoding`, or nothing when they would not read back
// as `text`: a character the encoding lacks, one code page 932 stores as a
// look-alike ("〜" reads back as "～"), or code page 932 bytes that as a
// whole make valid UTF-8 (and would be read as such).
std::optional<std::string> EncodeStore(std::u16string_view text, StoreEncoding encoding);

// Whether a store in `encoding` holds `text` as it is, wherever it stands in
// the store: code page 932 lacks many characters and stores a few ("〜",
// "¥") as look-alikes that read back as others.
bool StoreEncodingHolds(std::u16string_view text, StoreEncoding encoding);

const char* StoreEncodingName(StoreEncoding encoding);

bool IsValidUtf8(std::string_view bytes);
// Invalid UTF-8 bytes, and lone surrogates, become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view bytes);
std::string Utf8FromUtf16(std::u16string_view text);
// Code page 932 as any reader takes it: a byte that starts no character
// becomes U+FFFD.
std::u16string Utf16FromCp932(std::string_view bytes);

} // namespace platform
