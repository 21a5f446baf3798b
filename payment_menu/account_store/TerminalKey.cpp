/*
 * Draws 16 random bytes, marks them as a random GUID and prints them in upper-case hex, with
 * hyphens before bytes 4, 6, 8 and 10.
 */
#include "account_store/TerminalKey.h"

#include <cstdio>
#include <sys/random.h>

namespace account_store {

std::string NewTerminalKey()
{
    unsigned char bytes[16];
    // A failed or short draw gives an empty key, never a partly random one.
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return std::string();
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4: random
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // the standard variant
    std::string key;
    char digits[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            key += '-';
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        key += digits;
    }
    return key;
}

} // namespace account_store
