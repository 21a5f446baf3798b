/*
 * Turns a UTF-16 field the library filled into text, ending at its first zero unit.
 */
#include "crypto/CoinvaneRecords.h"

#include <algorithm>

QString FieldText(const char16_t* field, std::size_t units)
{
    // With no zero unit, find returns field + units, so the whole field is read.
    const char16_t* end = std::find(field, field + units, u'\0');
    return QString::fromUtf16(field, end - field);
}
