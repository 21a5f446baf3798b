/*
 * Turns ini text into sections of lines, answers look-ups and edits on them, and writes the text
 * back. Parse gives each line from IniLines to the section open at that point: in KeepLines, lines
 * ahead of the first header form a nameless preamble section, while KeysOnly drops every line but
 * keys and merges repeated sections. All look-ups and edits find their section through section(),
 * which trims the name and takes the first non-preamble match. ToText rebuilds the text, writing
 * each line as read unless Set has cleared its text.
 */
#include "platform/IniDocument.h"

#include "platform/BoundedRead.h"

#include "platform/IniLines.h"
#include "platform/Utf16View.h"

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return IniLines::SameName(Utf16View(a), Utf16View(b));
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

} // namespace

IniDocument IniDocument::Parse(const QString& text, Layout layout)
{
    IniDocument doc;
    doc.layout_ = layout;
    // The line ending found in the text is kept, so ToText writes the same one back.
    doc.lineEnd = FromUtf16View(IniLines::LineEnd(Utf16View(text)));

    Section* current = nullptr;
    for (const std::u16string_view raw : IniLines::Split(Utf16View(text))) {
        const IniLines::Line line = IniLines::Read(raw);
        if (line.kind == IniLines::Line::Kind::Section) {
            const QString name = FromUtf16View(line.name);
            // In KeepLines a repeated header gets a section of its own, but section() only ever
            // finds the first one.
            if (layout == Layout::KeysOnly && (current = doc.section(name)))
                continue; // a repeated section adds to the first
            doc.sections_.append(Section{name, FromUtf16View(raw), false, {}});
            current = &doc.sections_.last();
            continue;
        }
        const bool isKey = line.kind == IniLines::Line::Kind::Key;
        // KeysOnly drops comments, blank lines and any key that comes before the first header.
        if (layout == Layout::KeysOnly && (!isKey || !current))
            continue;
        // Only KeepLines gets here without a section: a nameless preamble is opened, which
        // section() never matches and ToText writes without a header.
        if (!current) {
            doc.sections_.append(Section{QString(), QString(), true, {}});
            current = &doc.sections_.last();
        }
        // A key inside the preamble is stored as a plain text line, so it never answers a look-up.
        if (isKey && !current->preamble)
            current->lines.append(Line{FromUtf16View(line.name), FromUtf16View(line.value), FromUtf16View(raw)});
        else
            current->lines.append(Line{QString(), QString(), FromUtf16View(raw)});
    }
    return doc;
}

bool IniDocument::Load(const QString& path, Layout layout, IniDocument& document)
{
    QFile file(path);
    // A missing file is not an error: the document is empty, with the default encoding and line
    // end.
    if (!file.exists()) {
        document = IniDocument();
        document.layout_ = layout;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file beyond the bound is unreadable: defaults, and never rewritten.
    const std::optional<QByteArray> bytes = ReadAllBounded(file);
    if (!bytes)
        return false;
    // The detected encoding is stored so that ToBytes writes the file back in the same one.
    const Text::DecodedText decoded = Text::DecodeFileText(*bytes);
    document = Parse(decoded.text, layout);
    document.encoding = decoded.encoding;
    return true;
}

std::mutex& IniDocument::UpdateMutex()
{
    static std::mutex m;
    return m;
}

QString IniDocument::ToText() const
{
    QString out;
    bool first = true;
    for (const Section& s : sections_) {
        if (layout_ == Layout::KeysOnly) {
            if (!first)
                out += lineEnd; // a blank line between sections
            out += QLatin1Char('[') + s.name + QLatin1Char(']') + lineEnd;
            for (const Line& l : s.lines)
                out += l.key + QLatin1Char('=') + l.value + lineEnd;
        } else {
            if (!s.preamble)
                out += (s.header.isEmpty() ? QLatin1Char('[') + s.name + QLatin1Char(']') : s.header) + lineEnd;
            for (const Line& l : s.lines)
                out += (l.text.isEmpty() && !l.key.isEmpty() ? l.key + QLatin1Char('=') + l.value : l.text) + lineEnd;
        }
        first = false;
    }
    return out;
}

bool IniDocument::ValidSection(const QString& section)
{
    return !section.contains(QLatin1Char(']')) && !hasLineBreak(section);
}

bool IniDocument::ValidKey(const QString& key)
{
    // Trimmed because look-ups trim too: a key of only spaces would be empty.
    const QString k = key.trimmed();
    return !k.isEmpty() && !k.contains(QLatin1Char('=')) && !k.startsWith(QLatin1Char(';'))
        && !k.startsWith(QLatin1Char('[')) && !hasLineBreak(k);
}

bool IniDocument::ValidValue(const QString& value)
{
    return !hasLineBreak(value);
}

IniDocument::Section* IniDocument::section(const QString& name)
{
    const QString wanted = name.trimmed();
    for (Section& s : sections_)
        if (!s.preamble && sameName(s.name, wanted))
            return &s;
    return nullptr;
}

const IniDocument::Section* IniDocument::section(const QString& name) const
{
    return const_cast<IniDocument*>(this)->section(name);
}

bool IniDocument::HasSection(const QString& section) const
{
    return this->section(section) != nullptr;
}

const QString* IniDocument::Find(const QString& section, const QString& key) const
{
    const Section* s = this->section(section);
    if (!s)
        return nullptr;
    const QString wanted = key.trimmed();
    for (const Line& l : s->lines)
        if (!l.key.isEmpty() && sameName(l.key, wanted))
            return &l.value;
    return nullptr;
}

QStringList IniDocument::Keys(const QString& section) const
{
    QStringList keys;
    if (const Section* s = this->section(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                keys.append(l.key);
    return keys;
}

void IniDocument::AddSection(const QString& section)
{
    // Does nothing when a matching section exists, so repeated calls never add a duplicate.
    if (!this->section(section))
        sections_.append(Section{section.trimmed(), QString(), false, {}});
}

void IniDocument::Set(const QString& section, const QString& key, const QString& value)
{
    AddSection(section);
    // Never null here: AddSection has just made sure the section exists.
    Section* s = this->section(section);
    const QString wanted = key.trimmed();
    qsizetype lastKey = -1;
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        Line& l = s->lines[i];
        if (l.key.isEmpty())
            continue;
        if (sameName(l.key, wanted)) {
            // An equal value leaves the line's text as read, so nothing about its spelling
            // changes.
            if (l.value != value) {
                l.value = value;
                l.text.clear();
            }
            return;
        }
        // With lines [a=1, ;comment, blank], lastKey ends at 0 and the new key goes in at 1; with
        // no keys it is -1 and the key goes first.
        lastKey = i;
    }
    // A new key goes after the section's last key, ahead of any comment or
    // blank line that introduces the next section.
    s->lines.insert(lastKey + 1, Line{wanted, value, QString()});
}

bool IniDocument::Remove(const QString& section, const QString& key)
{
    Section* s = this->section(section);
    if (!s)
        return false;
    const QString wanted = key.trimmed();
    // Every matching key is removed, not just the first, so no later duplicate comes into view.
    return s->lines.removeIf([&](const Line& l) { return !l.key.isEmpty() && sameName(l.key, wanted); }) > 0;
}

bool IniDocument::RemoveSection(const QString& section)
{
    const QString wanted = section.trimmed();
    // Every section of that name goes; the preamble never matches.
    return sections_.removeIf([&](const Section& s) { return !s.preamble && sameName(s.name, wanted); }) > 0;
}

} // namespace platform
