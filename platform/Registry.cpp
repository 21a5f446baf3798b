#include "platform/Registry.h"

#include "platform/AtomicWrite.h"
#include "platform/IniDocument.h"

#include <QFile>

namespace platform {

namespace {

const QString kMachineStore = QStringLiteral(MORVANE_MACHINE_STORE);

enum class ValueType { String, Dword, Other };

struct StoredValue {
    ValueType type = ValueType::String;
    QString text;
    quint32 number = 0;
    bool numberValid = false;
};

QString quoteString(const QString& value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString unquoteString(QStringView quoted)
{
    // Tolerant of hand edits: a missing closing quote or an unknown escape is
    // taken as written.
    QStringView body = quoted.mid(1);
    if (body.endsWith(u'"'))
        body.chop(1);
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'\\' && i + 1 < body.size()) {
            const QChar next = body[i + 1];
            const char16_t u = next.unicode();
            if (u == u'\\' || u == u'"' || u == u'n' || u == u'r') {
                out += u == u'n' ? QChar(u'\n') : u == u'r' ? QChar(u'\r') : next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

StoredValue decode(const QString& raw)
{
    StoredValue v;
    if (raw.startsWith(QLatin1Char('"'))) {
        v.text = unquoteString(raw);
    } else if (raw.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        v.type = ValueType::Dword;
        const QString digits = raw.mid(6).trimmed();
        bool ok = false;
        const qulonglong n = digits.toULongLong(&ok, 16);
        v.numberValid = ok && !digits.isEmpty() && digits.size() <= 8 && n <= 0xFFFFFFFFull;
        v.number = quint32(n);
    } else if (raw.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)
               && (raw.mid(3).startsWith(QLatin1Char(':')) || raw.mid(3).startsWith(QLatin1Char('(')))) {
        v.type = ValueType::Other;
    } else {
        v.text = raw; // an unquoted hand-written text
    }
    return v;
}

QString normalizedKey(const QString& key)
{
    QString k = key.trimmed();
    while (k.startsWith(QLatin1Char('\\')))
        k.remove(0, 1);
    while (k.endsWith(QLatin1Char('\\')))
        k.chop(1);
    return k;
}

} // namespace

struct Registry::Impl {
    QString store;
    QString currentPath;
    bool open = false;
    bool readOnly = true;

    // The store is read afresh for every access: another process (the
    // settings screen) may have changed it since the key was opened.
    bool load(IniDocument& doc) const
    {
        return IniDocument::Load(store, IniDocument::Layout::KeepLines, doc);
    }

    bool save(const IniDocument& doc) const
    {
        AtomicWriteOptions options;
        options.newFileMode = 0600;
        options.createFolder = true;
        options.neverWorldReadable = true;
        options.refuseLink = true;
        return WriteFileAtomically(store, doc.ToBytes(), options);
    }

    StoredValue* find(const QString& name, StoredValue& out) const
    {
        if (!open)
            return nullptr;
        IniDocument doc;
        if (!load(doc))
            return nullptr;
        const QString* raw = doc.Find(currentPath, name);
        if (!raw)
            return nullptr;
        out = decode(*raw);
        return &out;
    }

    // All of `values` (name, encoded value) in one load and one atomic save:
    // either every one is written or none.
    void write(const QList<QPair<QString, QString>>& values)
    {
        if (!open)
            throw RegistryError("no registry key is open");
        if (readOnly)
            throw RegistryError("registry key " + currentPath.toStdString() + " is open for reading only");
        for (const auto& [name, encoded] : values)
            if (!IniDocument::ValidKey(name))
                throw RegistryError("invalid registry value name");
        std::lock_guard lock(IniDocument::UpdateMutex());
        IniDocument doc;
        if (!load(doc))
            throw RegistryError("registry store cannot be read: " + store.toStdString());
        for (const auto& [name, encoded] : values)
            doc.Set(currentPath, name, encoded);
        if (!save(doc))
            throw RegistryError("registry store cannot be written: " + store.toStdString());
    }
};

QString Registry::StorePath()
{
    const QString fromEnvironment = qEnvironmentVariable("MORVANE_REGISTRY");
    return fromEnvironment.isEmpty() ? kMachineStore : fromEnvironment;
}

Registry::Registry(const QString& storePath) : d_(std::make_unique<Impl>())
{
    d_->store = storePath;
}

Registry::~Registry() = default;

bool Registry::OpenKey(const QString& key, bool canCreate)
{
    CloseKey();
    const QString path = normalizedKey(key);
    if (path.isEmpty() || !IniDocument::ValidSection(path))
        return false;
    // Full access to a machine-wide key needs the right to change the store,
    // whether or not anything is written.
    if (!CanWriteFileAtomically(d_->store, true))
        return false;
    std::lock_guard lock(IniDocument::UpdateMutex());
    IniDocument doc;
    if (!d_->load(doc))
        return false;
    if (!doc.HasSection(path)) {
        if (!canCreate)
            return false;
        doc.AddSection(path);
        if (!d_->save(doc))
            return false;
    }
    d_->currentPath = path;
    d_->open = true;
    d_->readOnly = false;
    return true;
}

bool Registry::OpenKeyReadOnly(const QString& key)
{
    CloseKey();
    const QString path = normalizedKey(key);
    if (path.isEmpty() || !KeyExists(path))
        return false;
    d_->currentPath = path;
    d_->open = true;
    d_->readOnly = true;
    return true;
}

void Registry::CloseKey()
{
    d_->open = false;
    d_->readOnly = true;
    d_->currentPath.clear();
}

bool Registry::KeyExists(const QString& key) const
{
    IniDocument doc;
    return d_->load(doc) && doc.HasSection(normalizedKey(key));
}

const QString& Registry::CurrentPath() const
{
    return d_->currentPath;
}

bool Registry::ValueExists(const QString& name) const
{
    StoredValue v;
    return d_->find(name, v) != nullptr;
}

QString Registry::ReadString(const QString& name) const
{
    StoredValue v;
    if (!d_->find(name, v))
        return QString();
    if (v.type != ValueType::String)
        throw RegistryError("registry value " + name.toStdString() + " is not a text");
    return v.text;
}

void Registry::WriteString(const QString& name, const QString& value)
{
    WriteStrings({{name, value}});
}

void Registry::WriteStrings(const QList<QPair<QString, QString>>& values)
{
    QList<QPair<QString, QString>> encoded;
    encoded.reserve(values.size());
    for (const auto& [name, value] : values)
        encoded.append({name, quoteString(value)});
    d_->write(encoded);
}

void Registry::WriteInteger(const QString& name, quint32 value)
{
    d_->write({{name, QStringLiteral("dword:%1").arg(value, 8, 16, QLatin1Char('0'))}});
}

quint32 Registry::ReadInteger(const QString& name) const
{
    StoredValue v;
    if (!d_->find(name, v))
        throw RegistryError("registry value " + name.toStdString() + " is missing");
    if (v.type != ValueType::Dword || !v.numberValid)
        throw RegistryError("registry value " + name.toStdString() + " is not a number");
    return v.number;
}

} // namespace platform
