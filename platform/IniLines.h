// How a line of an ini file is read: the one reading of every ini text of the
// system, the registry store's included, in plain C++ so that a program
// without Qt (the account store's writer, which runs as root) reads a line
// exactly as the library and the menu do.
//
// A line is trimmed of Unicode blanks (the ideographic space among them).
// One that then starts with "[" opens a section, named by what lies up to the
// first "]" (or the line's end), trimmed. One that holds "=" after its first
// character and does not start with ";" is a key line: the trimmed text ahead
// of the first "=" is its key, the trimmed rest its value. Any other line (a
// blank line, a comment) holds nothing. Names match without regard to case,
// by Unicode's simple case folding ("ſ" is "s", "K" the Kelvin sign is "k").
#pragma once

#include <string_view>
#include <vector>

namespace platform::IniLines {

// Unicode's blanks: the C0 spaces (tab to carriage return), the space, NEL,
// and the separators (no-break, ideographic, line and paragraph among them).
bool IsBlank(char32_t c);
// The character Unicode's simple case folding gives for `c`; `c` itself when
// it has none.
char32_t FoldCase(char32_t c);

std::u16string_view Trimmed(std::u16string_view text);
bool SameName(std::u16string_view a, std::u16string_view b);

struct Line {
    enum class Kind { Nothing, Section, Key };
    Kind kind = Kind::Nothing;
    std::u16string_view name;  // the section's name or the key
    std::u16string_view value; // a key line's value
};

// Reads one line, given without its line end; the views point into `line`.
Line Read(std::u16string_view line);

// The lines of a text without their line ends (a line feed, and a carriage
// return ahead of it); the line end of the last line opens no further line.
std::vector<std::u16string_view> Split(std::u16string_view text);
// The line end a rewrite keeps: CR LF when the text holds one, else LF.
std::u16string_view LineEnd(std::u16string_view text);

} // namespace platform::IniLines
