/*
 * Maps gateway error codes to the advice shown to the operator. FindErrorCode scans the fixed
 * table in order, comparing codes exactly, and falls back to row 0. AdviceForErrorCode uses the
 * row's adviceIndex to index AdviceTexts, so every adviceIndex in the table must stay within
 * AdviceTexts' nine entries, 0 to 8.
 */
#include "gateway/ErrorCodes.h"

#include "gateway/GatewayTexts.h"

// No code is listed twice, so only the first row's place matters.
constexpr std::array<ErrorCodeEntry, 122> ErrorCodeTable = {{
    {u"CODE_NOTFOUND", 3},
    // advice 0
    {u"ERTM0001", 0}, {u"ERTM0002", 0}, {u"ERTM0003", 0}, {u"ERTM0006", 0},
    {u"ERTM0012", 0}, {u"ERTM0016", 0}, {u"ERTM0019", 0}, {u"EGWINP0001", 0},
    {u"EGWINP0003", 0}, {u"EGWFMT0001", 0}, {u"EGWLNG0001", 0}, {u"EGWVLD0001", 0},
    // advice 1
    {u"ERTM0005", 1}, {u"ERTM0007", 1}, {u"ERTM0008", 1}, {u"ERTM0014", 1},
    {u"EGWCON0001", 1},
    // advice 2
    {u"EGWINP0009", 2}, {u"EGWLNG0009", 2}, {u"EGWPCN0001", 2},
    // advice 3
    {u"ERG01P15003", 3}, {u"ERTM0004", 3}, {u"ERTM0009", 3}, {u"ERTM0010", 3},
    {u"ERTM0011", 3}, {u"ERTM0013", 3}, {u"ERTM0018", 3}, {u"EGWINP0002", 3},
    {u"EGWMID0001", 3}, {u"EGWMCC0001", 3}, {u"EGWSID0001", 3}, {u"EGWVLD0002", 3},
    {u"EGWVLD0003", 3}, {u"EGWVLD0004", 3}, {u"EGWVLD0005", 3}, {u"EGWVLD0006", 3},
    {u"EGWVLD0007", 3}, {u"EGWVLD0008", 3}, {u"EGWVLD0009", 3}, {u"EGWVLD0010", 3},
    {u"EGWRDB0001", 3}, {u"EGWPCN0003", 3}, {u"EGWPCN0004", 3}, {u"EGWPCN0005", 3},
    {u"EGWRDB0099", 3}, {u"EGWRQT0099", 3}, {u"EGWPCK0099", 3}, {u"EGWCNL0099", 3},
    {u"EGWSTS0099", 3}, {u"EGWPCN0002", 3}, {u"EGWPCN0006", 3}, {u"EGWPCN0007", 3},
    {u"EGWPCN0008", 3}, {u"EGWAPI0001", 3}, {u"EGWPAY0001", 3}, {u"EGWPAY0003", 3},
    // advice 4
    {u"EGWPCN0099", 4}, {u"EGWPAY0002", 4},
    // advice 5
    {u"EGWRQT0001", 5}, {u"EGWRQT0002", 5}, {u"EGWRQT0003", 5},
    // advice 6
    {u"ERTM0017", 6}, {u"EGWINP0004", 6}, {u"EGWINP0005", 6}, {u"EGWINP0006", 6},
    {u"EGWINP0007", 6}, {u"EGWINP0008", 6}, {u"EGWINP0010", 6}, {u"EGWINP0011", 6},
    {u"EGWINP0012", 6}, {u"EGWINP0013", 6}, {u"EGWINP0014", 6}, {u"EGWINP0015", 6},
    {u"EGWINP0016", 6}, {u"EGWINP0017", 6}, {u"EGWINP0018", 6}, {u"EGWINP0019", 6},
    {u"EGWINP0020", 6}, {u"EGWINP0021", 6}, {u"EGWFMT0002", 6}, {u"EGWFMT0003", 6},
    {u"EGWFMT0004", 6}, {u"EGWFMT0005", 6}, {u"EGWFMT0006", 6}, {u"EGWFMT0007", 6},
    {u"EGWFMT0008", 6}, {u"EGWFMT0009", 6}, {u"EGWFMT0010", 6}, {u"EGWFMT0011", 6},
    {u"EGWFMT0012", 6}, {u"EGWFMT0013", 6}, {u"EGWLNG0002", 6}, {u"EGWLNG0003", 6},
    {u"EGWLNG0004", 6}, {u"EGWLNG0005", 6}, {u"EGWLNG0006", 6}, {u"EGWLNG0007", 6},
    {u"EGWLNG0008", 6}, {u"EGWLNG0010", 6}, {u"EGWLNG0011", 6}, {u"EGWLNG0012", 6},
    // advice 7
    {u"EGWVLD0011", 7},
    // advice 8
    {u"EGWCRD0001", 8}, {u"EGWCRD0002", 8}, {u"EGWCRD0004", 8}, {u"EGWCRD0005", 8},
    {u"EGWCRD0006", 8}, {u"EGWCRD0007", 8}, {u"EGWCRD0008", 8}, {u"EGWCRD0009", 8},
    {u"EGWCRD0010", 8}, {u"EGWCRD0011", 8}, {u"EGWCRD0012", 8}, {u"EGWCRD0013", 8},
    {u"EGWCRD0014", 8}, {u"EGWCRD0015", 8}, {u"EGWCRD0016", 8}, {u"EGWCRD0017", 8},
    {u"EGWCRD0018", 8}, {u"EGWCRD0019", 8}, {u"EGWUSR0001", 8},
}};

const ErrorCodeEntry& FindErrorCode(QStringView code)
{
    // An empty code is replaced by row 0's own code, so it matches on the first comparison and
    // gets row 0 by the same path as "CODE_NOTFOUND".
    const QStringView wanted = code.isEmpty() ? ErrorCodeTable[0].code : code;
    // This is a linear scan over all 122 rows, and the first equal code wins. The comparison is
    // case-sensitive.
    for (const ErrorCodeEntry& entry : ErrorCodeTable) {
        if (entry.code == wanted)
            return entry;
    }
    // Any code that is not listed ends here. For example, "ertm0001" in lower case gets row 0 and
    // therefore advice 3, not the advice 0 that "ERTM0001" has.
    return ErrorCodeTable[0];
}

QStringView AdviceForErrorCode(QStringView code)
{
    // For example, "EGWVLD0011" finds its row with adviceIndex 7, and AdviceTexts[7] is returned;
    // a code that is not listed gets AdviceTexts[3].
    return AdviceTexts[FindErrorCode(code).adviceIndex];
}
