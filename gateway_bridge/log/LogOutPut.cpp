#include "log/LogOutPut.h"

#include "log/LogFileIo.h"
#include "log/LogFormat.h"
#include "log/LogPlacement.h"
#include "platform/DateFormat.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void FormatHeader(int32_t lastRecord, char (&header)[LogOutPut::RecordSize])
{
    std::memset(header, ' ', sizeof header);
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", int(lastRecord));
    std::memcpy(header, digits, std::size_t(std::max(length, 0)));
    header[LogOutPut::RecordSize - 2] = '\r';
    header[LogOutPut::RecordSize - 1] = '\n';
}

// The number in the header's first six bytes, blanks and control characters
// around it ignored. Anything that is not a plain decimal number (a damaged
// file, a sign) counts as 0, so the ring starts again at record 1.
int32_t ParseLastRecord(const char* header, std::size_t size)
{
    std::size_t begin = 0;
    std::size_t end = std::min<std::size_t>(size, 6);
    while (begin < end && static_cast<unsigned char>(header[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(header[end - 1]) <= ' ')
        --end;
    if (begin == end)
        return 0;
    int32_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (header[i] < '0' || header[i] > '9')
            return 0;
        value = value * 10 + (header[i] - '0');
    }
    return value;
}

} // namespace

LogOutPut::LogOutPut(const QString& fileName)
{
    try {
        path_ = ResolveLogPath(fileName);
        const int fd = OpenLogFile(path_);
        if (fd < 0)
            return;
        // A new (empty) file gets its header before anyone can write a record;
        // the lock keeps a second process that creates it at the same moment
        // from writing a record that the header would then hide.
        bool ready = false;
        {
            ExclusiveFileLock lock(fd);
            struct stat info {};
            if (::fstat(fd, &info) == 0) {
                if (info.st_size > 0) {
                    ready = true;
                } else {
                    char header[RecordSize];
                    FormatHeader(0, header);
                    ready = WriteAllAt(fd, header, sizeof header, 0);
                }
            }
        }
        if (ready)
            fd_ = fd;
        else
            ::close(fd);
    } catch (...) {
        // A log that cannot be set up stays closed.
    }
}

LogOutPut::~LogOutPut()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void LogOutPut::Write(const QByteArray& message, int32_t level) noexcept
{
    if (fd_ < 0)
        return;
    try {
        // The header is read, the record written and the header rewritten as one
        // step: two writers interleaving would take the same record number.
        std::lock_guard<std::mutex> guard(mutex_);
        ExclusiveFileLock fileLock(fd_);
        WriteLocked(message, level);
    } catch (...) {
        // The log never fails its caller.
    }
}

void LogOutPut::Write(const QString& message, int32_t level) noexcept
{
    if (fd_ < 0)
        return;
    try {
        std::lock_guard<std::mutex> guard(mutex_);
        const QByteArray bytes = encoder_.Encode(message);
        ExclusiveFileLock fileLock(fd_);
        WriteLocked(bytes, level);
    } catch (...) {
        // The log never fails its caller.
    }
}

void LogOutPut::WriteLocked(const QByteArray& message, int32_t level)
{
    char header[RecordSize];
    const ssize_t got = ::pread(fd_, header, sizeof header, 0);
    if (got < 0)
        return;
    int32_t number = ParseLastRecord(header, std::size_t(got)) + 1;
    if (number > RingRecords)
        number = 1;

    char record[RecordSize];
    std::memset(record, ' ', sizeof record);
    FormatLogTime(platform::NowFields(), false, record);
    std::memcpy(record + 20, LogLevelTag(level), 5);
    std::memcpy(record + 26, message.constData(), std::size_t(std::min<qsizetype>(message.size(), MessageBytes)));
    record[RecordSize - 2] = '\r';
    record[RecordSize - 1] = '\n';
    // Without the record the header must keep naming the last good one.
    if (!WriteAllAt(fd_, record, sizeof record, off_t(number) * RecordSize))
        return;

    FormatHeader(number, header);
    WriteAllAt(fd_, header, sizeof header, 0);
}
