// What no account value may hold, whoever writes it: the menu asks it of the
// edits before anything goes out, the account store's writer of its input.
#pragma once

#include <string_view>

namespace account_store {

// C0 controls, DEL, and the C1 controls (U+0080 to U+009F, in UTF-8 C2 80
// to C2 9F) in UTF-8 text: none belongs in a password or id, and a line
// break would let a value write other values of the store.
bool HasControlCharacter(std::string_view utf8);

} // namespace account_store
