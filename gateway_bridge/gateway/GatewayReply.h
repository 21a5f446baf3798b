// Reading a gateway reply: the one parser the sequence and the result handler
// share, and what makes a transaction id one the till can use.
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

using GatewayJson = nlohmann::ordered_json;

// Throws std::exception when the text is no JSON, or when one of its objects
// names a key twice: which of the two values the gateway meant is unknown,
// and a reader that takes one of them may take the wrong one.
GatewayJson ParseGatewayReply(const QString& text);

// A reply value as text: strings as they are, anything else as JSON.
QString GatewayValueText(const GatewayJson& value);

// An id the result record and a later cancel can carry unchanged: a string of
// 1 to 18 visible ASCII characters. Anything else (empty, null, a number, a
// longer or non-ASCII text) would be stored altered, or as no id at all.
bool IsUsableTransId(const GatewayJson& value);
