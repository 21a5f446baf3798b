/*
 * Holds the store's text as a list of lines without their endings and edits it one line at a time,
 * so Text() gives back every untouched line byte for byte. FindSection marks a section as the span
 * from its header to the next header, and FindValue searches only inside such a span. ReadString
 * and WriteString build on both, and every name comparison goes through SameName. The line ending
 * found on reading is used for every line on writing.
 */
#include "StoreDocument.h"

#include <algorithm>

namespace account_writer {

namespace {

std::string Trimmed(const std::string& text)
{
    // Only spaces and tabs count as blanks: "  a b \t" gives "a b", and an all-blank line gives an
    // empty string.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b)
{
    // Folds ASCII A-Z only; bytes of any other character must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The section a header line opens, or nothing for any other line.
std::optional<std::string> SectionOf(const std::string& line)
{
    const std::string trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] != '[')
        return std::nullopt;
    const size_t close = trimmed.find(']');
    // A header missing "]" takes the rest of the line: "[ Key ]" and "[Key" both give "Key".
    return Trimmed(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The name and raw value of a value line, or nothing for a comment, a blank
// line or a line without "=".
std::optional<std::pair<std::string, std::string>> ValueOf(const std::string& line)
{
    const std::string trimmed = Trimmed(line);
    const size_t eq = trimmed.find('=');
    // A line starting with ";" is a comment even with "=" in it; a line starting with "=" has no
    // name.
    if (eq == std::string::npos || eq == 0 || trimmed[0] == ';')
        return std::nullopt;
    return std::make_pair(Trimmed(trimmed.substr(0, eq)), Trimmed(trimmed.substr(eq + 1)));
}

std::string Quoted(const std::string& value)
{
    std::string out = "\"";
    for (const char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

std::string Unquoted(const std::string& quoted)
{
    // The caller has already checked the opening quote. The escapes \\, \", \n and \r are decoded,
    // and a backslash before anything else stays, so "C:\temp" gives C:\temp.
    std::string body = quoted.substr(1);
    if (!body.empty() && body.back() == '"')
        body.pop_back();
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
        const char next = i + 1 < body.size() ? body[i + 1] : '\0';
        if (body[i] == '\\' && (next == '\\' || next == '"' || next == 'n' || next == 'r')) {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            ++i;
        } else {
            out += body[i];
        }
    }
    return out;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

} // namespace

StoreDocument::StoreDocument(const std::string& utf8)
{
    if (utf8.find("\r\n") != std::string::npos)
        lineEnd_ = "\r\n";
    size_t at = 0;
    while (at < utf8.size()) {
        size_t end = utf8.find('\n', at);
        if (end == std::string::npos)
            end = utf8.size();
        std::string line = utf8.substr(at, end - at);
        // One CR per line is dropped, which covers both endings. A final newline makes no empty
        // last line, because the loop stops at the end of the text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(std::move(line));
        at = end + 1;
    }
}

std::optional<StoreDocument::Span> StoreDocument::FindSection(const std::string& section) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::optional<std::string> name = SectionOf(lines_[i]);
        if (!name || !SameName(*name, section))
            continue;
        // The span runs to the next header of any name, so comments and blanks ahead of that
        // header fall inside this section.
        size_t end = i + 1;
        while (end < lines_.size() && !SectionOf(lines_[end]))
            ++end;
        return Span{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> StoreDocument::FindValue(const Span& span, const std::string& name, std::string* raw) const
{
    for (size_t i = span.header + 1; i < span.end; ++i) {
        const auto value = ValueOf(lines_[i]);
        // The first matching line wins; later duplicates are never seen.
        if (value && SameName(value->first, name)) {
            if (raw)
                *raw = value->second;
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> StoreDocument::ReadString(const std::string& section, const std::string& name) const
{
    const std::optional<Span> span = FindSection(section);
    std::string raw;
    // A missing section or value gives an empty string, not an empty optional; only a typed value
    // gives nothing.
    if (!span || !FindValue(*span, name, &raw))
        return std::string();
    if (!raw.empty() && raw[0] == '"')
        return Unquoted(raw);
    if (StartsWithNoCase(raw, "dword:") || StartsWithNoCase(raw, "hex:") || StartsWithNoCase(raw, "hex("))
        return std::nullopt;
    return raw; // written by hand without quotes
}

void StoreDocument::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    std::optional<Span> span = FindSection(section);
    if (!span) {
        lines_.push_back("[" + section + "]");
        // The new, empty section's span holds only its header, so the value goes directly below
        // it.
        span = Span{lines_.size() - 1, lines_.size()};
    }
    if (const std::optional<size_t> at = FindValue(*span, name)) {
        // The name keeps the spelling it had.
        lines_[*at] = ValueOf(lines_[*at])->first + "=" + Quoted(value);
        return;
    }
    // After the section's last value, ahead of a comment or blank line that
    // introduces the next section.
    size_t after = span->header;
    // after starts at the header, so a section without values gets the new line directly below its
    // header.
    for (size_t i = span->header + 1; i < span->end; ++i)
        if (ValueOf(lines_[i]))
            after = i;
    lines_.insert(lines_.begin() + std::ptrdiff_t(after + 1), name + "=" + Quoted(value));
}

std::string StoreDocument::Text() const
{
    std::string out;
    for (const std::string& line : lines_)
        out += line + lineEnd_;
    return out;
}

} // namespace account_writer
