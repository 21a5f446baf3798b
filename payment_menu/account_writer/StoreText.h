// The store file's bytes as text, and back. The store is written in the
// encoding it was read in, as every program that reads it decides it: a
// byte-order mark, else valid UTF-8, else code page 932. A new store is UTF-8.
#pragma once

#include <optional>
#include <string>

namespace account_writer {

enum class StoreEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Cp932 };

struct StoreText {
    std::string utf8;
    StoreEncoding encoding = StoreEncoding::Utf8;
};

// Empty when the bytes are no text in the encoding they look like.
std::optional<StoreText> DecodeStore(const std::string& bytes);
// Empty when the encoding cannot hold the text.
std::optional<std::string> EncodeStore(const std::string& utf8, StoreEncoding encoding);

// Whether a store in `encoding` gives `utf8` back as it is. Code page 932
// lacks many characters, and stores a few ("〜", "¥") as look-alikes that
// read back as others.
bool Holds(const std::string& utf8, StoreEncoding encoding);

const char* EncodingName(StoreEncoding encoding);

} // namespace account_writer
