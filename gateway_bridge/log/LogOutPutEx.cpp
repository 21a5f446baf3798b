/*
 * Opens the append log once and keeps its descriptor for the log's life. Each Write builds the
 * complete line before taking any lock, then, under the thread mutex and the file lock, decides
 * where the line goes and writes it with one positioned write. The file's size at opening decides
 * whether the first line goes to offset 0.
 */
#include "log/LogOutPutEx.h"

#include "log/LogFileIo.h"
#include "log/LogFormat.h"
#include "log/LogPlacement.h"
#include "platform/DateFormat.h"
#include "platform/Text.h"

#include <sys/stat.h>
#include <unistd.h>

LogOutPutEx::LogOutPutEx(const QString& fileName)
{
    try {
        path_ = ResolveLogPath(fileName);
        const int fd = OpenLogFile(path_);
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            ::close(fd);
            return;
        }
        // Decided once, at opening: a file of 1,000,001 bytes sets it; one of exactly 1,000,000
        // bytes does not.
        restart_ = info.st_size > RestartSize;
        fd_ = fd;
    } catch (...) {
    }
}

LogOutPutEx::~LogOutPutEx()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void LogOutPutEx::Write(const QByteArray& message, int32_t level) noexcept
{
    if (fd_ < 0)
        return;
    try {
        char stamp[32];
        QByteArray line(stamp, qsizetype(FormatLogTime(platform::Now(), true, stamp)));
        // The 9 extra bytes are the two spaces, the five-byte tag and CR LF, giving for example
        // "2024/05/01 13:45:00.123 [INF] text\r\n".
        line.reserve(line.size() + message.size() + 9);
        line += ' ';
        line += LogLevelTag(level);
        line += ' ';
        line += message;
        line += "\r\n";

        std::lock_guard<std::mutex> guard(mutex_);
        ExclusiveFileLock fileLock(fd_);
        off_t offset = 0;
        if (restart_) {
            // Cleared before the write, so a write that fails is not retried at offset 0 and later
            // lines still go to the end.
            restart_ = false;
        } else {
            // The end as it is now: another process may have appended since.
            struct stat info {};
            // Without the current size the line is dropped rather than written over the start of
            // the file.
            if (::fstat(fd_, &info) != 0)
                return;
            offset = info.st_size;
        }
        WriteAllAt(fd_, line.constData(), std::size_t(line.size()), offset);
    } catch (...) {
        // The log never fails its caller.
    }
}

void LogOutPutEx::Write(const QString& message, int32_t level) noexcept
{
    if (fd_ < 0)
        return;
    try {
        // The conversion may throw; it is caught here so that the log never fails its caller.
        Write(platform::Text::ToCp932(message), level);
    } catch (...) {
    }
}
