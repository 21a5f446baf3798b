// What an update makes of the registry store: the seven account values, and
// the terminal key made once, written into the account key by the reading the
// payment library reads the store with. The account store's writer writes
// what this gives, and so does the menu where it may write the store itself;
// the menu asks the same question before it asks for an administrator's
// password, so that all of them keep one terminal key and name the same
// value they refuse.
#pragma once

#include "platform/RegistryStoreText.h"

#include <array>
#include <functional>
#include <string>

namespace account_store {

// In the order the menu hands them over; the terminal key "ag" is written
// between "am" and "ap".
inline constexpr std::array<const char*, 7> kAccountValueNames = {"fa", "fi", "ca", "cs", "am", "ap", "ac"};

// The values as UTF-8 texts, in the order of kAccountValueNames.
using AccountValues = std::array<std::string, kAccountValueNames.size()>;

struct StoreUpdate {
    enum class Outcome {
        Updated,
        Unreadable,            // the store's bytes are no text in the encoding they look like
        TerminalKeyNotText,    // "ag" holds a value of another type
        TerminalKeyUnstorable, // "ag" would not read back as it was read
        Unstorable,            // a value would not read back as it is
    };
    Outcome outcome = Outcome::Updated;
    std::string bytes;  // Updated: the whole new store
    size_t field = 0;   // Unstorable: the value's index in kAccountValueNames
    platform::StoreEncoding encoding = platform::StoreEncoding::Utf8; // the store's
};

// `store`: the store's bytes as found, empty for none (a new store is
// UTF-8). `newTerminalKey` makes the key when "ag" is empty or missing.
StoreUpdate UpdateAccountStore(const std::string& store, const AccountValues& values,
    const std::function<std::string()>& newTerminalKey);

} // namespace account_store
