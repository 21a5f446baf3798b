/*
 * Holds the store text as a vector of lines plus the line ending found in it, and answers every
 * look-up by scanning those lines through IniLines::Read. FindKey marks a key as the span from its
 * section line to the next section, and FindValue searches one span. SetRaw rewrites one line in
 * place or inserts one. Text joins the lines, putting the line ending after each line, the last
 * one included.
 */
#include "platform/RegistryStoreDocument.h"

#include "platform/IniLines.h"

namespace platform {

namespace {

bool HasLineBreak(std::u16string_view text)
{
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

bool StartsWithName(std::u16string_view raw, std::u16string_view prefix)
{
    return raw.size() >= prefix.size() && IniLines::SameName(raw.substr(0, prefix.size()), prefix);
}

std::u16string Unquoted(std::u16string_view quoted)
{
    // Drops the opening quote and the closing one if present. Only \\, \", \n and \r are escapes,
    // so "C:\temp" reads as C:\temp, and "a\"b, missing its closing quote, reads as a"b.
    std::u16string_view body = quoted.substr(1);
    if (!body.empty() && body.back() == u'"')
        body.remove_suffix(1);
    std::u16string text;
    text.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        const char16_t next = i + 1 < body.size() ? body[i + 1] : u'\0';
        if (body[i] == u'\\' && (next == u'\\' || next == u'"' || next == u'n' || next == u'r')) {
            text += next == u'n' ? u'\n' : next == u'r' ? u'\r' : next;
            ++i;
        } else {
            text += body[i];
        }
    }
    return text;
}

} // namespace

RegistryValue ReadRegistryValue(std::u16string_view raw)
{
    // Order matters: a value starting with a quote is always a string, so a quoted "dword:1" stays
    // text; only an unquoted dword: or hex prefix gives another type.
    if (!raw.empty() && raw.front() == u'"')
        return RegistryValue{RegistryValue::Type::String, Unquoted(raw)};
    if (StartsWithName(raw, u"dword:"))
        return RegistryValue{RegistryValue::Type::Dword, {}};
    if (StartsWithName(raw, u"hex:") || StartsWithName(raw, u"hex("))
        return RegistryValue{RegistryValue::Type::Other, {}};
    return RegistryValue{RegistryValue::Type::String, std::u16string(raw)};
}

std::u16string QuotedRegistryString(std::u16string_view text)
{
    // Escapes exactly the characters Unquoted undoes: a"b becomes "a\"b", which reads back as a"b.
    std::u16string quoted = u"\"";
    quoted.reserve(text.size() + 2);
    for (const char16_t c : text) {
        switch (c) {
        case u'\\': quoted += u"\\\\"; break;
        case u'"': quoted += u"\\\""; break;
        case u'\n': quoted += u"\\n"; break;
        case u'\r': quoted += u"\\r"; break;
        default: quoted += c;
        }
    }
    return quoted + u'"';
}

RegistryStoreDocument::RegistryStoreDocument(std::u16string_view text) : lineEnd_(IniLines::LineEnd(text))
{
    for (const std::u16string_view line : IniLines::Split(text))
        lines_.emplace_back(line);
}

bool RegistryStoreDocument::ValidKey(std::u16string_view key)
{
    return key.find(u']') == std::u16string_view::npos && !HasLineBreak(key);
}

bool RegistryStoreDocument::ValidName(std::u16string_view name)
{
    const std::u16string_view trimmed = IniLines::Trimmed(name);
    return !trimmed.empty() && trimmed.find(u'=') == std::u16string_view::npos && trimmed.front() != u';'
        && trimmed.front() != u'[' && !HasLineBreak(trimmed);
}

std::optional<RegistryStoreDocument::Span> RegistryStoreDocument::FindKey(std::u16string_view key) const
{
    // The first section whose name matches wins. Its span ends at the next section line or at the
    // end of the lines, so comments and blank lines before the next section belong to it.
    const std::u16string_view wanted = IniLines::Trimmed(key);
    const auto isSection = [&](size_t i) { return IniLines::Read(lines_[i]).kind == IniLines::Line::Kind::Section; };
    for (size_t i = 0; i < lines_.size(); ++i) {
        const IniLines::Line line = IniLines::Read(lines_[i]);
        if (line.kind != IniLines::Line::Kind::Section || !IniLines::SameName(line.name, wanted))
            continue;
        size_t end = i + 1;
        while (end < lines_.size() && !isSection(end))
            ++end;
        return Span{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> RegistryStoreDocument::FindValue(const Span& span, std::u16string_view name) const
{
    const std::u16string_view wanted = IniLines::Trimmed(name);
    // Only key lines count, the first match wins, and the scan stays inside the span, so a value
    // of the same name under another key is not found.
    for (size_t i = span.header + 1; i < span.end; ++i) {
        const IniLines::Line line = IniLines::Read(lines_[i]);
        if (line.kind == IniLines::Line::Kind::Key && IniLines::SameName(line.name, wanted))
            return i;
    }
    return std::nullopt;
}

bool RegistryStoreDocument::HasKey(std::u16string_view key) const
{
    return FindKey(key).has_value();
}

void RegistryStoreDocument::AddKey(std::u16string_view key)
{
    if (!HasKey(key))
        lines_.push_back(u"[" + std::u16string(IniLines::Trimmed(key)) + u"]");
}

std::optional<std::u16string> RegistryStoreDocument::Raw(std::u16string_view key, std::u16string_view name) const
{
    const std::optional<Span> span = FindKey(key);
    const std::optional<size_t> at = span ? FindValue(*span, name) : std::nullopt;
    if (!at)
        return std::nullopt;
    return std::u16string(IniLines::Read(lines_[*at]).value);
}

void RegistryStoreDocument::SetRaw(std::u16string_view key, std::u16string_view name, std::u16string_view raw)
{
    AddKey(key);
    const Span span = *FindKey(key);
    if (const std::optional<size_t> at = FindValue(span, name)) {
        const IniLines::Line line = IniLines::Read(lines_[*at]);
        // An unchanged value leaves its line untouched; a changed one is rebuilt from the name as
        // spelled in the file.
        if (line.value != raw)
            lines_[*at] = std::u16string(line.name) + u"=" + std::u16string(raw);
        return;
    }
    // After the key's last value, ahead of a comment or blank line that
    // introduces the next key.
    size_t after = span.header;
    // Example: the lines [A], x=1, a blank line, ;note, [B] give span 0..4 and last value 1, so
    // the new value is inserted at 2, ahead of the blank line and the comment. With no values, it
    // goes right after the section line.
    for (size_t i = span.header + 1; i < span.end; ++i)
        if (IniLines::Read(lines_[i]).kind == IniLines::Line::Kind::Key)
            after = i;
    lines_.insert(lines_.begin() + std::ptrdiff_t(after + 1),
        std::u16string(IniLines::Trimmed(name)) + u"=" + std::u16string(raw));
}

void RegistryStoreDocument::SetString(std::u16string_view key, std::u16string_view name, std::u16string_view text)
{
    if (const std::optional<std::u16string> raw = Raw(key, name)) {
        const RegistryValue current = ReadRegistryValue(*raw);
        // Compared as decoded text, so an unquoted name=abc asked to hold abc keeps its unquoted
        // form.
        if (current.type == RegistryValue::Type::String && current.text == text)
            return;
    }
    SetRaw(key, name, QuotedRegistryString(text));
}

std::u16string RegistryStoreDocument::Text() const
{
    std::u16string text;
    for (const std::u16string& line : lines_)
        text += line + lineEnd_;
    return text;
}

} // namespace platform
