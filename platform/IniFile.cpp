#include "platform/IniFile.h"

#include "platform/AtomicWrite.h"
#include "platform/IniDocument.h"

#include <QFile>

#include <limits>
#include <mutex>

namespace platform {

namespace {

// Decimal with an optional sign, or hexadecimal after "0x" or "$" (all eight
// digits allowed, so "$FFFFFFFF" is -1 as a 32-bit pattern).
bool parseInteger(const QString& text, int& value)
{
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return false;
    quint64 magnitude = 0;
    for (const QChar c : s) {
        const int digit = c.unicode() < 128 ? QChar(c).digitValue() : -1;
        int d = digit;
        if (base == 16 && d < 0) {
            const char16_t l = c.toLower().unicode();
            d = (l >= u'a' && l <= u'f') ? 10 + (l - u'a') : -1;
        }
        if (d < 0 || d >= base)
            return false;
        magnitude = magnitude * quint64(base) + quint64(d);
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        const quint32 bits = quint32(magnitude);
        value = int(negative ? quint32(0u - bits) : bits);
        return true;
    }
    const qint64 signedValue = negative ? -qint64(magnitude) : qint64(magnitude);
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return false;
    value = int(signedValue);
    return true;
}

} // namespace

struct IniFile::Impl {
    QString path;
    Mode mode;
    Text::FileEncoding plainEncoding = Text::FileEncoding::Utf8;
    IniDocument memory; // InMemory and ReadOnce modes only
    bool memoryReadable = true; // false: the file exists but could not be read
    // ReadOnce: a worker may read while the owner's thread writes, as it may
    // with an Immediate file, so the shared copy is guarded.
    mutable std::mutex memoryMutex;

    // A missing or pure-ASCII file says nothing about its encoding: it takes
    // the one chosen for this file.
    void settleEncoding(IniDocument& doc) const
    {
        // A new code page 932 file is a Windows-style file: CR LF too.
        if (plainEncoding == Text::FileEncoding::Cp932 && !QFile::exists(path))
            doc.lineEnd = QStringLiteral("\r\n");
        if (doc.encoding != Text::FileEncoding::Utf8)
            return;
        const QString text = doc.ToText();
        for (const QChar c : text) {
            if (c.unicode() >= 0x80)
                return;
        }
        doc.encoding = plainEncoding;
    }

    IniDocument current() const
    {
        // A ReadOnce file that could not be read when opened is read again at
        // every look, as an Immediate one is: its copy would only hold defaults.
        if (mode == Mode::ReadOnce && memoryReadable) {
            std::lock_guard lock(memoryMutex);
            return memory;
        }
        if (mode == Mode::InMemory)
            return memory;
        IniDocument doc;
        if (!IniDocument::Load(path, IniDocument::Layout::KeepLines, doc))
            return IniDocument();
        return doc;
    }

    // Applies `change` and, in immediate mode, writes the file before
    // returning. A file that cannot be read is never overwritten.
    template <typename Change>
    bool modify(Change change)
    {
        if (mode == Mode::InMemory) {
            change(memory);
            return true;
        }
        std::lock_guard lock(IniDocument::UpdateMutex());
        // Always the file as it is now: a key another program wrote since it
        // was opened must survive this write.
        IniDocument doc;
        if (!IniDocument::Load(path, IniDocument::Layout::KeepLines, doc))
            return false;
        settleEncoding(doc);
        const bool keepCopy = mode == Mode::ReadOnce && memoryReadable;
        const auto keep = [&](const IniDocument& latest) {
            if (!keepCopy)
                return;
            std::lock_guard copyLock(memoryMutex);
            memory = latest;
        };
        keep(doc);
        if (!change(doc))
            return true; // nothing changed: the file stays as it is
        if (!WriteFileAtomically(path, doc.ToBytes()))
            return false;
        keep(doc);
        return true;
    }
};

IniFile::IniFile(const QString& path, Mode mode, Text::FileEncoding plainEncoding) : d_(std::make_unique<Impl>())
{
    d_->path = path;
    d_->mode = mode;
    d_->plainEncoding = plainEncoding;
    if (mode == Mode::InMemory) {
        d_->memoryReadable = IniDocument::Load(path, IniDocument::Layout::KeysOnly, d_->memory);
        d_->settleEncoding(d_->memory);
    } else if (mode == Mode::ReadOnce) {
        d_->memoryReadable = IniDocument::Load(path, IniDocument::Layout::KeysOnly, d_->memory);
    }
}

IniFile::~IniFile() = default;

const QString& IniFile::FileName() const
{
    return d_->path;
}

Text::FileEncoding IniFile::Encoding() const
{
    if (d_->mode == Mode::InMemory)
        return d_->memory.encoding;
    // The other modes write into the file as it is then.
    IniDocument doc;
    IniDocument::Load(d_->path, IniDocument::Layout::KeepLines, doc);
    d_->settleEncoding(doc);
    return doc.encoding;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const IniDocument doc = d_->current();
    const QString* value = doc.Find(section, key);
    return value ? *value : defaultValue;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const IniDocument doc = d_->current();
    const QString* text = doc.Find(section, key);
    int value = 0;
    return text && parseInteger(*text, value) ? value : defaultValue;
}

bool IniFile::ParseInteger(const QString& text, int& value)
{
    return parseInteger(text, value);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (!IniDocument::ValidSection(section) || !IniDocument::ValidKey(key) || !IniDocument::ValidValue(value))
        return false;
    return d_->modify([&](IniDocument& doc) {
        const QString* old = doc.Find(section, key);
        if (old && *old == value)
            return false;
        doc.Set(section, key, value);
        return true;
    });
}

bool IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const
{
    return d_->current().HasSection(section);
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    return d_->current().Find(section, key) != nullptr;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    return d_->current().Keys(section);
}

bool IniFile::DeleteKey(const QString& section, const QString& key)
{
    return d_->modify([&](IniDocument& doc) { return doc.Remove(section, key); });
}

bool IniFile::EraseSection(const QString& section)
{
    return d_->modify([&](IniDocument& doc) { return doc.RemoveSection(section); });
}

bool IniFile::UpdateFile()
{
    if (d_->mode != Mode::InMemory)
        return true;
    // Its other sections were never read: a rewrite would lose them.
    if (!d_->memoryReadable)
        return false;
    std::lock_guard lock(IniDocument::UpdateMutex());
    return WriteFileAtomically(d_->path, d_->memory.ToBytes());
}

} // namespace platform
