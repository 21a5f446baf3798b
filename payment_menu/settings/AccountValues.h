// The gateway account values and the exchanges' credentials in the
// machine-wide registry store, key SOFTWARE\MORVANE\MV. The payment library
// reads am, ag, ap and ac at the start of every payment dialog.
#pragma once

#include <QString>

#include <QByteArray>

#include <functional>

namespace platform {
class Registry;
}

inline const QString kAccountKey = QStringLiteral("SOFTWARE\\MORVANE\\MV");

// The values the screen edits; ag is kept by the store alone.
struct AccountValues {
    QString fa; // first exchange: API key
    QString fi; // first exchange: shop id
    QString ca; // second exchange: API key
    QString cs; // second exchange: secret key
    QString am; // merchant id
    QString ap; // terminal password
    QString ac; // refund passcode, may be empty

    bool operator==(const AccountValues&) const = default;
};

// Fills `values` from the key; false, leaving `values` as they were, when the
// key is missing or the store cannot be read. A value stored with another
// type than text raises platform::RegistryError.
bool ReadAccountValues(platform::Registry& registry, AccountValues& values);

// A new terminal key: a random GUID as 36 upper-case hexadecimal digits and
// hyphens (8-4-4-4-12), without braces; empty when none could be made.
QString NewTerminalKey();

// Opens (creating) the key and writes fa, fi, ca, cs, am, then ag (a new
// terminal key only when it is empty, else written back unchanged), then ap
// and ac, all in one replace of the store. Raises platform::RegistryError
// when they cannot be written; the store then holds none of them.
void WriteAccountValues(platform::Registry& registry, const AccountValues& values,
    const std::function<QString()>& newTerminalKey = NewTerminalKey);

// True when this process may change the store: the right the account panel
// asks for (the store's owner, or root).
bool MayWriteAccountValues(const QString& storePath);

// What the account store's writer reads on its standard input: the values
// as lines "name=value" in UTF-8, in the order fa, fi, ca, cs, am, ap, ac.
QByteArray AccountWriterInput(const AccountValues& values);

// Whether a value can travel as one line and be stored: no control
// character (the writer refuses them).
bool HasControlCharacter(const QString& text);
