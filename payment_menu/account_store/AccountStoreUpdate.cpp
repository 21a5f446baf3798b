#include "account_store/AccountStoreUpdate.h"

#include "platform/RegistryStoreDocument.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace account_store {

namespace {

using platform::RegistryStoreDocument;
using platform::RegistryValue;

constexpr std::u16string_view kAccountKey = u"SOFTWARE\\MORVANE\\MV";
constexpr size_t kTerminalKey = kAccountValueNames.size(); // "ag", beside the seven

struct Written {
    std::u16string name;
    std::u16string text;
};

bool IsAscii(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// A store whose bytes no longer read back as its text once the values of
// `steps` are written, each of which fits on its own: together they have
// turned a code page 932 store into valid UTF-8, which every reader would
// take for UTF-8. Named is the first of them that is no plain ASCII (its text
// would read back as another), else the last, whose write took the bytes
// that kept the store in code page 932.
size_t Blame(const std::vector<Written>& written, const std::vector<size_t>& steps)
{
    for (const size_t at : steps)
        if (at != kTerminalKey && !IsAscii(written[at].text))
            return at;
    return steps.back();
}

StoreUpdate Refused(StoreUpdate::Outcome outcome, platform::StoreEncoding encoding, size_t field = 0)
{
    StoreUpdate update;
    update.outcome = outcome;
    update.encoding = encoding;
    update.field = field;
    return update;
}

} // namespace

StoreUpdate UpdateAccountStore(const std::string& store, const AccountValues& values,
    const std::function<std::string()>& newTerminalKey)
{
    const std::optional<platform::StoreText> found = platform::DecodeStoreExactly(store);
    if (!found)
        return Refused(StoreUpdate::Outcome::Unreadable, platform::StoreEncoding::Utf8);
    const platform::StoreEncoding encoding = found->encoding;
    RegistryStoreDocument document(found->text);

    const std::optional<std::u16string> terminalRaw = document.Raw(kAccountKey, u"ag");
    const RegistryValue terminal = terminalRaw ? platform::ReadRegistryValue(*terminalRaw) : RegistryValue{};
    if (terminal.type != RegistryValue::Type::String)
        return Refused(StoreUpdate::Outcome::TerminalKeyNotText, encoding);

    // In the order they are written; the index of each of the seven is its
    // index in kAccountValueNames, the terminal key comes last here.
    std::vector<Written> written;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string name = kAccountValueNames[i];
        written.push_back({std::u16string(name.begin(), name.end()), platform::Utf16FromUtf8(values[i])});
    }
    // The gateway knows the terminal by its key: made once per machine, kept
    // as it is.
    written.push_back({u"ag", terminal.text.empty() ? platform::Utf16FromUtf8(newTerminalKey()) : terminal.text});
    const size_t order[] = {0, 1, 2, 3, 4, kTerminalKey, 5, 6};

    // Each value on its own first, then the store as it stands after it. The
    // terminal key is the store's own or plain ASCII: the read-back below
    // answers for it.
    std::vector<size_t> steps;
    for (const size_t at : order) {
        const bool value = at != kTerminalKey;
        if (value && !platform::StoreEncodingHolds(written[at].text, encoding))
            return Refused(StoreUpdate::Outcome::Unstorable, encoding, at);
        document.SetString(kAccountKey, written[at].name, written[at].text);
        steps.push_back(at);
        if (value && !platform::EncodeStore(document.Text(), encoding))
            return Refused(StoreUpdate::Outcome::Unstorable, encoding, Blame(written, steps));
    }

    // The store as every reader will find it gives each value back as it
    // was written, the terminal key too (with the escapes it was read with).
    std::optional<std::string> bytes = platform::EncodeStore(document.Text(), encoding);
    const RegistryStoreDocument reread(bytes ? platform::DecodeStore(*bytes).text : std::u16string());
    for (const size_t at : order) {
        const std::optional<std::u16string> raw = reread.Raw(kAccountKey, written[at].name);
        const RegistryValue value = raw ? platform::ReadRegistryValue(*raw) : RegistryValue{};
        if (raw && value.type == RegistryValue::Type::String && value.text == written[at].text)
            continue;
        if (at == kTerminalKey)
            return Refused(StoreUpdate::Outcome::TerminalKeyUnstorable, encoding);
        return Refused(StoreUpdate::Outcome::Unstorable, encoding, at);
    }
    StoreUpdate update;
    update.bytes = std::move(*bytes);
    update.encoding = encoding;
    return update;
}

} // namespace account_store
