// The gateway's key for this terminal: a random GUID as 36 upper-case
// hexadecimal digits and hyphens (8-4-4-4-12), without braces. Empty when
// the system gives no randomness: the store then holds an empty key, and the
// next update makes one.
#pragma once

#include <string>

namespace account_store {

std::string NewTerminalKey();

} // namespace account_store
