// The machine-wide registry (HKLM) as one store file. Keys are ini sections
// named by their path ("SOFTWARE\MORVANE\MV"); values keep their type:
//   name="text"          string value
//   name=dword:0000002a  32-bit number
//   name=hex:01,02       binary
// The store is read by RegistryStoreText and RegistryStoreDocument, plain
// C++ that the account store's writer reads it by too; a write whose bytes
// would not read back as the text meant (a character the store's encoding
// lacks) raises instead.
// The store lives at /etc/morvane/registry.ini unless MORVANE_REGISTRY names
// another file (tests, the demo). On a till it is root's and only the account
// store's writer (a program of its own, started through pkexec) changes it;
// this class writes it where the process may (root, or the store's owner).
// Writes replace the file atomically, keeping its owner, group and mode less
// any bits for others, and never through a symbolic link.
#pragma once

#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// Raised when a value exists with a type other than the one asked for, or the
// store cannot be written. Its text names the value and the store, never a value.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry {
public:
    // Path of the store file: $MORVANE_REGISTRY or the machine's store.
    static QString StorePath();

    explicit Registry(const QString& storePath = StorePath());
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Opens a key for reading and writing; creates it when canCreate.
    // Fails (false) without write access to the store when writing is needed.
    bool OpenKey(const QString& key, bool canCreate);
    // Opens a key for reading only; never creates it. False when missing or
    // when the store cannot be read by this user.
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    bool KeyExists(const QString& key) const;
    const QString& CurrentPath() const;

    bool ValueExists(const QString& name) const;
    // Missing value (or no open key): empty text. A value of another type raises RegistryError.
    QString ReadString(const QString& name) const;
    // Raises RegistryError when the key is read-only, the value cannot be
    // written, or the store cannot be saved.
    void WriteString(const QString& name, const QString& value);
    // Several text values (name, value) in one atomic replace of the store.
    void WriteStrings(const QList<QPair<QString, QString>>& values);
    void WriteInteger(const QString& name, quint32 value);
    quint32 ReadInteger(const QString& name) const; // raises when missing or not a number value

    // The whole store in one load and one atomic replace, for rules that
    // decide on the store as a whole (the account values and the terminal
    // key made once): `change` gets the store's bytes as found (empty when
    // there is none) and gives its new bytes, or raises to leave it as it
    // was. Needs no open key. Raises RegistryError when the store cannot be
    // read or written by this process.
    void ReplaceStore(const std::function<std::string(const std::string& store)>& change);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace platform
