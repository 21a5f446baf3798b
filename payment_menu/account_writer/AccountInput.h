// The account values as the menu hands them over on standard input: seven
// lines "name=value" in UTF-8, each ending with a line feed, in the order
// fa, fi, ca, cs, am, ap, ac, and nothing after them. The whole input is read
// and checked before anything is written, so a caller that dies half way
// leaves the store as it was.
#pragma once

#include "account_store/AccountStoreUpdate.h"

#include <chrono>
#include <string>

namespace account_writer {

using account_store::AccountValues;

// Reads `fd` to its end, waiting at most `patience` in all. Raises Refusal
// for input that is cut short, too long, late, not UTF-8, out of order, or
// holding a control character.
AccountValues ReadAccountValues(int fd, std::chrono::milliseconds patience);

// The same checks on input already read.
AccountValues ParseAccountValues(const std::string& input);

} // namespace account_writer
