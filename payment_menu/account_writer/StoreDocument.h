// The store's text as the programs that read it see it: ini sections named
// by key path, values name="quoted text". Sections and value names match
// without regard to case and the first of equal ones counts; every line the
// write does not change is written back as it was read.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace account_writer {

class StoreDocument {
public:
    explicit StoreDocument(const std::string& utf8);

    // The text of a value; empty when missing. A value of another type
    // (dword:, hex:) gives nothing.
    std::optional<std::string> ReadString(const std::string& section, const std::string& name) const;
    // Sets a text value: in place when it exists, else after the section's
    // last value; a missing section is added at the end.
    void WriteString(const std::string& section, const std::string& name, const std::string& value);

    std::string Text() const;

private:
    struct Span {
        size_t header; // the section's header line
        size_t end;    // one past its last line
    };
    std::optional<Span> FindSection(const std::string& section) const;
    // The index of the value's line within the span; empty when missing.
    std::optional<size_t> FindValue(const Span& span, const std::string& name, std::string* raw = nullptr) const;

    std::vector<std::string> lines_;
    std::string lineEnd_ = "\n";
};

} // namespace account_writer
