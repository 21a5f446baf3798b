/*
 * Reads and writes typed values under one open key of the registry store file, keeping no copy of
 * the store between calls. Each read loads the file afresh, decodes its bytes with DecodeStore and
 * parses them with RegistryStoreDocument. Each write holds IniDocument::UpdateMutex across a fresh
 * load, the change and an atomic replace, written back in the encoding found. OpenKey or
 * OpenKeyReadOnly sets the key path and the read-only flag that the value methods use; CloseKey
 * clears them.
 */
#include "platform/Registry.h"

#include "platform/AtomicWrite.h"
#include "platform/IniDocument.h"
#include "platform/RegistryStoreDocument.h"
#include "platform/RegistryStoreText.h"
#include "platform/Utf16View.h"

#include <QFile>

#include <functional>

namespace platform {

namespace {

const QString kMachineStore = QStringLiteral(MORVANE_MACHINE_STORE);

// A value as decode reads it; number and numberValid matter only for a Dword.
struct StoredValue {
    RegistryValue::Type type = RegistryValue::Type::String;
    QString text;
    quint32 number = 0;
    bool numberValid = false;
};

StoredValue decode(const std::u16string& raw)
{
    const RegistryValue value = ReadRegistryValue(raw);
    StoredValue v{value.type, FromUtf16View(value.text)};
    if (value.type == RegistryValue::Type::Dword) {
        // mid(6) skips the six characters of "dword:". numberValid needs one to eight hex digits,
        // so "dword:0000002a" gives 42, while "dword:" alone or nine digits give no number.
        const QString digits = FromUtf16View(raw).mid(6).trimmed();
        bool ok = false;
        const qulonglong n = digits.toULongLong(&ok, 16);
        v.numberValid = ok && !digits.isEmpty() && digits.size() <= 8 && n <= 0xFFFFFFFFull;
        v.number = quint32(n);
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
    // settings screen) may have changed it since the key was opened. A
    // missing store reads as an empty one; false only when it exists and
    // cannot be read.
    bool readBytes(std::string& bytes) const
    {
        bytes.clear();
        QFile file(store);
        // Empty bytes decode as UTF-8, so a store first created by a later write is UTF-8.
        if (!file.exists())
            return true;
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray read = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
        bytes.assign(read.constData(), size_t(read.size()));
        return true;
    }

    bool load(RegistryStoreDocument& doc, StoreEncoding* encoding = nullptr) const
    {
        std::string bytes;
        if (!readBytes(bytes))
            return false;
        const StoreText text = DecodeStore(bytes);
        doc = RegistryStoreDocument(text.text);
        if (encoding)
            *encoding = text.encoding;
        return true;
    }

    // Written back in the encoding it was read in, and only as bytes that
    // read back as the text meant.
    bool save(const RegistryStoreDocument& doc, StoreEncoding encoding) const
    {
        const std::optional<std::string> bytes = EncodeStore(doc.Text(), encoding);
        return bytes && saveBytes(*bytes);
    }

    bool saveBytes(const std::string& bytes) const
    {
        AtomicWriteOptions options;
        options.newFileMode = 0600;
        options.createFolder = true;
        options.neverWorldReadable = true;
        options.refuseLink = true;
        return WriteFileAtomically(store, QByteArray(bytes.data(), qsizetype(bytes.size())), options);
    }

    // Returns out, filled, or null when there is no open key, the store is unreadable, or the key
    // or value is missing; the readers treat all of these cases as a missing value.
    StoredValue* find(const QString& name, StoredValue& out) const
    {
        if (!open)
            return nullptr;
        RegistryStoreDocument doc;
        if (!load(doc))
            return nullptr;
        const std::optional<std::u16string> raw = doc.Raw(Utf16View(currentPath), Utf16View(name));
        if (!raw)
            return nullptr;
        out = decode(*raw);
        return &out;
    }

    // Every change of `change` to the values `names` in one load and one
    // atomic save: either every one is written or none.
    void write(const QStringList& names, const std::function<void(RegistryStoreDocument&)>& change)
    {
        if (!open)
            throw RegistryError("no registry key is open");
        if (readOnly)
            throw RegistryError("registry key " + currentPath.toStdString() + " is open for reading only");
        // All names are checked before the store is read, so one invalid name in WriteStrings
        // means none of the values is written.
        for (const QString& name : names)
            if (!RegistryStoreDocument::ValidName(Utf16View(name)))
                throw RegistryError("invalid registry value name");
        // The store is loaded inside the lock, so changes saved since the key was opened by
        // another writer holding this mutex are kept rather than overwritten.
        std::lock_guard lock(IniDocument::UpdateMutex());
        RegistryStoreDocument doc;
        StoreEncoding encoding = StoreEncoding::Utf8;
        if (!load(doc, &encoding))
            throw RegistryError("registry store cannot be read: " + store.toStdString());
        change(doc);
        // save fails when the encoding found cannot hold the changed text, for example a character
        // missing from code page 932; no bytes are written then.
        if (!save(doc, encoding))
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
    // Closing first means a failed open leaves no key open, rather than the previous one.
    CloseKey();
    const QString path = normalizedKey(key);
    if (path.isEmpty() || !RegistryStoreDocument::ValidKey(Utf16View(path)))
        return false;
    // Full access to a machine-wide key needs the right to change the store,
    // whether or not anything is written.
    if (!CanWriteFileAtomically(d_->store, true))
        return false;
    // The load happens under the lock, so a key created here is added to the latest store.
    std::lock_guard lock(IniDocument::UpdateMutex());
    RegistryStoreDocument doc;
    StoreEncoding encoding = StoreEncoding::Utf8;
    if (!d_->load(doc, &encoding))
        return false;
    if (!doc.HasKey(Utf16View(path))) {
        if (!canCreate)
            return false;
        // A missing key is saved at once, so it exists in the store even if no value is ever
        // written under it.
        doc.AddKey(Utf16View(path));
        if (!d_->save(doc, encoding))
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
    // Existence is checked against the store as read now; an unreadable store gives false.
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
    RegistryStoreDocument doc;
    // Needs no open key; the given path is normalized the same way as in OpenKey.
    return d_->load(doc) && doc.HasKey(Utf16View(normalizedKey(key)));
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
    // A dword or binary value raises, while an unquoted hand-written text reads as a string.
    if (v.type != RegistryValue::Type::String)
        throw RegistryError("registry value " + name.toStdString() + " is not a text");
    return v.text;
}

void Registry::WriteString(const QString& name, const QString& value)
{
    WriteStrings({{name, value}});
}

void Registry::WriteStrings(const QList<QPair<QString, QString>>& values)
{
    QStringList names;
    for (const auto& [name, value] : values)
        names.append(name);
    // When a name appears twice, the later value is the one saved, because each SetString
    // overwrites the earlier value in place.
    d_->write(names, [&](RegistryStoreDocument& doc) {
        for (const auto& [name, value] : values)
            doc.SetString(Utf16View(d_->currentPath), Utf16View(name), Utf16View(value));
    });
}

void Registry::WriteInteger(const QString& name, quint32 value)
{
    // Written as eight lower-case hex digits: 42 gives dword:0000002a, which decode reads back as
    // 42.
    const QString raw = QStringLiteral("dword:%1").arg(value, 8, 16, QLatin1Char('0'));
    d_->write({name}, [&](RegistryStoreDocument& doc) {
        doc.SetRaw(Utf16View(d_->currentPath), Utf16View(name), Utf16View(raw));
    });
}

void Registry::ReplaceStore(const std::function<std::string(const std::string& store)>& change)
{
    const std::string path = d_->store.toStdString();
    if (!CanWriteFileAtomically(d_->store, true))
        throw RegistryError("registry store cannot be written: " + path);
    // If change raises, the guard releases the lock and the store stays as found.
    std::lock_guard lock(IniDocument::UpdateMutex());
    std::string found;
    if (!d_->readBytes(found))
        throw RegistryError("registry store cannot be read: " + path);
    // What change returns is written as it is, with no decoding or encoding check.
    if (!d_->saveBytes(change(found)))
        throw RegistryError("registry store cannot be written: " + path);
}

quint32 Registry::ReadInteger(const QString& name) const
{
    StoredValue v;
    // Unlike ReadString, a missing value raises here, and so do no open key and an unreadable
    // store.
    if (!d_->find(name, v))
        throw RegistryError("registry value " + name.toStdString() + " is missing");
    if (v.type != RegistryValue::Type::Dword || !v.numberValid)
        throw RegistryError("registry value " + name.toStdString() + " is not a number");
    return v.number;
}

} // namespace platform
