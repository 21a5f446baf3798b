// The gateway account values and the exchanges' credentials in the
// machine-wide registry store, key SOFTWARE\MORVANE\MV. The payment library
// reads am, ag, ap and ac at the start of every payment dialog.
#pragma once

#include "account_store/AccountStoreUpdate.h"

#include <QString>

#include <QByteArray>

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

// The values as UTF-8 texts in the order the account store's rules take
// them (account_store::kAccountValueNames).
account_store::AccountValues Utf8AccountValues(const AccountValues& values);

// Writes fa, fi, ca, cs, am, then ag (a new terminal key only when it is
// empty, else kept as it is), then ap and ac into the key (created when
// missing), all in one replace of the store, by the rules the account
// store's writer writes them by (account_store::UpdateAccountStore). Raises
// platform::RegistryError when they cannot be written or the rules refuse
// them; the store then holds none of them.
void WriteAccountValues(platform::Registry& registry, const AccountValues& values);

// True when this process may change the store: the right the account panel
// asks for (the store's owner, or root).
bool MayWriteAccountValues(const QString& storePath);

// What the account store's writer reads on its standard input: the values
// as lines "name=value" in UTF-8, in the order fa, fi, ca, cs, am, ap, ac.
QByteArray AccountWriterInput(const AccountValues& values);
