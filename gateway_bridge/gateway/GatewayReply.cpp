/*
 * Parses gateway replies strictly and reads single reply values. ParseGatewayReply parses through
 * nlohmann's callback, keeping one set of keys for each object still open so that a key named
 * twice can be caught. It throws after the parse if that happened. The other two functions look at
 * one value that has already been parsed.
 */
#include "gateway/GatewayReply.h"

#include "shared/PaymentResult.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

GatewayJson ParseGatewayReply(const QString& text)
{
    // The keys seen so far in each object that is still open.
    std::vector<std::set<std::string>> open;
    // Only set inside the callback. It is checked once the whole text has parsed, so malformed
    // JSON still throws the library's own parse error first.
    bool repeated = false;
    GatewayJson reply = GatewayJson::parse(
        text.toStdString(), [&](int, GatewayJson::parse_event_t event, GatewayJson& parsed) {
            switch (event) {
            case GatewayJson::parse_event_t::object_start:
                // Each object gets its own key set, so the same key in a nested or sibling object
                // is allowed. For example, {"a":{"a":1}} passes, while {"a":1,"a":2} throws.
                open.emplace_back();
                break;
            case GatewayJson::parse_event_t::object_end:
                if (!open.empty())
                    open.pop_back();
                break;
            case GatewayJson::parse_event_t::key:
                if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second)
                    repeated = true;
                break;
            default:
                break;
            }
            // Returning true keeps every value, so the parsed result is the complete document.
            return true;
        });
    if (repeated)
        throw std::runtime_error("a key is named twice in one object");
    return reply;
}

QString GatewayValueText(const GatewayJson& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // A value that is not a string becomes its JSON text: the number 0 gives "0", null gives
    // "null", and an object gives its dump.
    return QString::fromStdString(value.dump());
}

bool IsUsableTransId(const GatewayJson& value)
{
    if (!value.is_string())
        return false;
    const std::string& id = value.get_ref<const std::string&>();
    if (id.empty() || id.size() > PAYMENT_RESULT_TRANS_ID_MAX)
        return false;
    for (const char c : id) {
        // A blank is left out too: an id of blanks reads as none on a receipt.
        if (c < 0x21 || c > 0x7E)
            return false;
    }
    return true;
}
