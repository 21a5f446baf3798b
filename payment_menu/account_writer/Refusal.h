// Every reason the writer gives for writing nothing: one line for the
// cashier's popup (the menu shows it as it stands), on standard error.
#pragma once

#include <stdexcept>
#include <string>

namespace account_writer {

class Refusal : public std::runtime_error {
public:
    explicit Refusal(const std::string& line) : std::runtime_error(line) {}
};

inline const char* const kNothingChanged = "決済設定は変更していません。";

} // namespace account_writer
