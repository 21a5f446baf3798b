// The registry store's text as keys and values, in plain C++ so that the
// library, the menu and the account store's writer (no Qt) read and change
// it alike. Keys are sections named by their path, read by the one reading
// of ini lines (IniLines): the first of equal sections counts, and within it
// the first of equal values. Values keep their type:
//   name="text"          string value: "\\", "\"", "\n" and "\r" escaped
//   name=dword:0000002a  32-bit number
//   name=hex:01,02       binary
// A change rewrites only the lines it changes; every other line is written
// back as it was read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RegistryValue {
    enum class Type { String, Dword, Other };
    Type type = Type::String;
    std::u16string text; // a string value's text
};

// How a value's raw text (what follows "=") reads: a quoted text with its
// escapes, a dword or binary value, or else a text written by hand without
// quotes. Tolerant of hand edits: a missing closing quote or an unknown
// escape is taken as written.
RegistryValue ReadRegistryValue(std::u16string_view raw);
// The raw text of a string value: quoted, so that it reads back as it is.
std::u16string QuotedRegistryString(std::u16string_view text);

class RegistryStoreDocument {
public:
    explicit RegistryStoreDocument(std::u16string_view text = {});

    // A key's path may not hold "]" or a line break, a value's name neither
    // "=" nor a line break, nor start with ";" or "[": either would let a
    // name rewrite other keys of the store.
    static bool ValidKey(std::u16string_view key);
    static bool ValidName(std::u16string_view name);

    bool HasKey(std::u16string_view key) const;
    // A missing key is added at the end.
    void AddKey(std::u16string_view key);
    // The raw text of a value; empty when the key or the value is missing.
    std::optional<std::u16string> Raw(std::u16string_view key, std::u16string_view name) const;
    // Sets a value's raw text: in place when it exists (its name keeps its
    // spelling, and a line already holding that text stays as it is), else
    // after the key's last value; a missing key is added first.
    void SetRaw(std::u16string_view key, std::u16string_view name, std::u16string_view raw);
    // Sets a string value; a value that already reads as this text stays as
    // it is written.
    void SetString(std::u16string_view key, std::u16string_view name, std::u16string_view text);

    std::u16string Text() const;

private:
    struct Span {
        size_t header; // the key's section line
        size_t end;    // one past its last line
    };
    std::optional<Span> FindKey(std::u16string_view key) const;
    std::optional<size_t> FindValue(const Span& span, std::u16string_view name) const;

    std::vector<std::u16string> lines_;
    std::u16string lineEnd_;
};

} // namespace platform
