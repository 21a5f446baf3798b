/*
 * Moves the account values between the screen and the registry store. Reading opens the key
 * read-only and takes each value as text. Writing converts the values to UTF-8 in the order the
 * store's rules use, and lets account_store::UpdateAccountStore build the new store inside one
 * ReplaceStore call. AccountWriterInput gives the same values as lines for the elevated writer.
 */
#include "settings/AccountValues.h"

#include "account_store/TerminalKey.h"

#include "platform/AtomicWrite.h"
#include "platform/Elevation.h"
#include "platform/Registry.h"

#include <iterator>

namespace {

// The message for a refusal. Updated is no refusal and gives an empty text, which
// WriteAccountValues never passes on.
const char* Refused(account_store::StoreUpdate::Outcome outcome)
{
    using Outcome = account_store::StoreUpdate::Outcome;
    switch (outcome) {
    case Outcome::Updated: break;
    case Outcome::Unreadable: return "registry store holds bytes that are no text in its encoding";
    case Outcome::TerminalKeyNotText: return "registry value ag is not a text";
    case Outcome::TerminalKeyUnstorable: return "registry value ag would not read back as it is";
    case Outcome::Unstorable: return "an account value would not read back as it is";
    }
    return "";
}

} // namespace

bool ReadAccountValues(platform::Registry& registry, AccountValues& values)
{
    if (!registry.OpenKeyReadOnly(kAccountKey))
        return false;
    // Read into a copy first, so `values` changes only after every value was read.
    AccountValues read;
    read.fa = registry.ReadString(QStringLiteral("fa"));
    read.fi = registry.ReadString(QStringLiteral("fi"));
    read.ca = registry.ReadString(QStringLiteral("ca"));
    read.cs = registry.ReadString(QStringLiteral("cs"));
    read.am = registry.ReadString(QStringLiteral("am"));
    read.ap = registry.ReadString(QStringLiteral("ap"));
    read.ac = registry.ReadString(QStringLiteral("ac"));
    registry.CloseKey();
    values = read;
    return true;
}

account_store::AccountValues Utf8AccountValues(const AccountValues& values)
{
    const QString* const ordered[] = {&values.fa, &values.fi, &values.ca, &values.cs, &values.am, &values.ap, &values.ac};
    // Ties the array to the number of names the store's rules use, so a value added on one side
    // alone stops the build.
    static_assert(std::size(ordered) == account_store::kAccountValueNames.size());
    account_store::AccountValues utf8;
    for (size_t i = 0; i < utf8.size(); ++i)
        utf8[i] = ordered[i]->toStdString();
    return utf8;
}

void WriteAccountValues(platform::Registry& registry, const AccountValues& values)
{
    const account_store::AccountValues utf8 = Utf8AccountValues(values);
    registry.ReplaceStore([&](const std::string& store) {
        const account_store::StoreUpdate update =
            account_store::UpdateAccountStore(store, utf8, account_store::NewTerminalKey);
        // A refusal leaves the callback by exception, so ReplaceStore receives no new bytes.
        if (update.outcome != account_store::StoreUpdate::Outcome::Updated)
            throw platform::RegistryError(Refused(update.outcome)); // names no value
        return update.bytes;
    });
}

bool MayWriteAccountValues(const QString& storePath)
{
    return platform::Elevation::IsAdministrator() || platform::CanWriteFileAtomically(storePath, true);
}

QByteArray AccountWriterInput(const AccountValues& values)
{
    const account_store::AccountValues utf8 = Utf8AccountValues(values);
    QByteArray input;
    for (size_t i = 0; i < utf8.size(); ++i)
        input += QByteArray(account_store::kAccountValueNames[i]) + '=' + QByteArray::fromStdString(utf8[i]) + '\n';
    return input;
}
