/*
 * Implements the header's line grammar on UTF-16 views, copying nothing: Split cuts a text into
 * lines, Read sorts one trimmed line into section, key or nothing, and SameName folds both names a
 * character at a time. Surrogate pairs are decoded first, so folding sees whole code points.
 */
#include "platform/IniLines.h"

namespace platform::IniLines {

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The character at `at` (a lone surrogate stands for itself), moving `at`
// past it.
char32_t NextCharacter(std::u16string_view text, size_t& at)
{
    const char16_t unit = text[at++];
    // A high unit followed by a low one forms one code point; D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600. A high unit at the end, or before anything else, is returned alone.
    if (IsHighSurrogate(unit) && at < text.size() && IsLowSurrogate(text[at]))
        return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[at++]) - 0xDC00);
    return unit;
}

} // namespace

bool IsBlank(char32_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

std::u16string_view Trimmed(std::u16string_view text)
{
    // Every blank lies in the basic plane: one UTF-16 unit each.
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    size_t end = text.size();
    while (end > first && IsBlank(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    size_t i = 0;
    size_t k = 0;
    while (i < a.size() && k < b.size()) {
        if (FoldCase(NextCharacter(a, i)) != FoldCase(NextCharacter(b, k)))
            return false;
    }
    // Both sides must be used up, so "abc" against "ab" leaves a character over and fails.
    return i == a.size() && k == b.size();
}

Line Read(std::u16string_view raw)
{
    const std::u16string_view line = Trimmed(raw);
    if (!line.empty() && line.front() == u'[') {
        const size_t close = line.find(u']');
        const size_t end = close == std::u16string_view::npos ? line.size() : close;
        return Line{Line::Kind::Section, Trimmed(line.substr(1, end - 1)), {}};
    }
    const size_t eq = line.find(u'=');
    // A leading "=" would give an empty key, so it is no key line. The ";" test comes last because
    // front() on an empty line is only reached after find has returned npos and the test has
    // already ended.
    if (eq == std::u16string_view::npos || eq == 0 || line.front() == u';')
        return Line{};
    return Line{Line::Kind::Key, Trimmed(line.substr(0, eq)), Trimmed(line.substr(eq + 1))};
}

std::vector<std::u16string_view> Split(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(u'\n', at);
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // Stepping past the line feed means a text ending in "\n" stops at its size with no empty
        // last line; "a\n\nb" gives "a", "", "b".
        at = end + 1;
    }
    return lines;
}

std::u16string_view LineEnd(std::u16string_view text)
{
    return text.find(u"\r\n") != std::u16string_view::npos ? u"\r\n" : u"\n";
}

} // namespace platform::IniLines
