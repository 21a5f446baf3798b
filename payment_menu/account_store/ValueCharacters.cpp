/*
 * Checks UTF-8 text byte by byte for control characters.
 */
#include "account_store/ValueCharacters.h"

namespace account_store {

bool HasControlCharacter(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // In valid UTF-8 the byte after C2 is at least 80, so at most 9F means U+0080 to U+009F.
        if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

} // namespace account_store
