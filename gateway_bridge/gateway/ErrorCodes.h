// The gateway's error codes and the advice each one gets when it is explained
// to the operator.
#pragma once

#include <QStringView>

#include <array>
#include <cstdint>

struct ErrorCodeEntry {
    QStringView code;     // compared exactly, case included
    int32_t adviceIndex;  // into AdviceTexts
};

// Row 0 is "CODE_NOTFOUND", the row every empty or unlisted code falls back to.
extern const std::array<ErrorCodeEntry, 122> ErrorCodeTable;

// The row for a gateway error code: an empty code counts as "CODE_NOTFOUND";
// an unlisted one (a lower-case spelling included) gets row 0.
const ErrorCodeEntry& FindErrorCode(QStringView code);

// The advice text for a gateway error code, by FindErrorCode's row.
QStringView AdviceForErrorCode(QStringView code);
