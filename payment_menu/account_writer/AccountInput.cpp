/*
 * Collects the menu's input from a descriptor under a time limit and a size cap, then parses it
 * into the seven account values. Parsing starts only after end of file, so no value is taken from
 * input that later proves short or wrong, and every Refusal ends with the nothing-changed
 * sentence.
 */
#include "AccountInput.h"

#include "Refusal.h"

#include "account_store/ValueCharacters.h"

#include "platform/RegistryStoreText.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace account_writer {

using account_store::kAccountValueNames;

namespace {

// Far more than seven values ever need; a caller cannot make root hold more.
constexpr size_t kMaxInput = 64 * 1024;

std::string CutShort()
{
    // Shared by a line without its line feed and by a failed read.
    return std::string("入力が途中で終わっています。") + kNothingChanged;
}

} // namespace

AccountValues ParseAccountValues(const std::string& input)
{
    AccountValues values;
    size_t at = 0;
    for (size_t index = 0; index < kAccountValueNames.size(); ++index) {
        const size_t end = input.find('\n', at);
        if (end == std::string::npos)
            throw Refusal(CutShort());
        const std::string line = input.substr(at, end - at);
        const std::string name = kAccountValueNames[index];
        // Comparing name.size() + 1 characters also refuses a line shorter than the prefix, such
        // as a bare fa.
        if (line.compare(0, name.size() + 1, name + "=") != 0)
            throw Refusal("入力の" + std::to_string(index + 1) + "行目が「" + name + "=」で始まっていません。"
                + kNothingChanged);
        // The rest of the line, which may be empty or hold further = signs: fa=a=b gives a=b.
        std::string value = line.substr(name.size() + 1);
        if (!platform::IsValidUtf8(value))
            throw Refusal("「" + name + "」の値がUTF-8ではありません。" + kNothingChanged);
        if (account_store::HasControlCharacter(value))
            throw Refusal("「" + name + "」の値に制御文字が含まれています。" + kNothingChanged);
        values[index] = std::move(value);
        at = end + 1;
    }
    // Anything after the seventh line feed, even one more empty line, is refused.
    if (at != input.size())
        throw Refusal(std::string("入力に余分な行があります。") + kNothingChanged);
    return values;
}

AccountValues ReadAccountValues(int fd, std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + patience;
    std::string input;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        // The time left is worked out again on each pass, so patience bounds the whole read: with
        // 2000 ms and a first chunk after 1500 ms, the next poll waits about 500 ms.
        const int polled = left.count() > 0 ? ::poll(&ready, 1, int(left.count())) : 0;
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            throw Refusal(std::string("入力が時間内に届きませんでした。") + kNothingChanged);
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0)
            throw Refusal(CutShort());
        if (n == 0)
            break;
        input.append(buffer, size_t(n));
        if (input.size() > kMaxInput)
            throw Refusal(std::string("入力が長すぎます。") + kNothingChanged);
    }
    return ParseAccountValues(input);
}

} // namespace account_writer
