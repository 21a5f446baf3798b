// The gateway's key for this terminal: a random GUID as 36 upper-case
// hexadecimal digits and hyphens (8-4-4-4-12), without braces. Empty when
// the system gives no randomness: the store then holds an empty key, as the
// menu's own writer leaves it.
#pragma once

#include <string>

namespace account_writer {

std::string NewTerminalKey();

} // namespace account_writer
