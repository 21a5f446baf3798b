// The ring log: fixed records of 122 bytes in code page 932. Record 0 names
// the record written last; records 1..500000 are reused oldest first, so the
// file never grows past 500001 records and the newest is found from the
// first line.
#pragma once

#include "platform/Text.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>

class LogOutPut {
public:
    static constexpr int RecordSize = 122;
    static constexpr int MessageBytes = 94;
    static constexpr int32_t RingRecords = 500000;

    // See ResolveLogPath for where a bare file name goes. A log that cannot be
    // opened or created stays closed: every Write then does nothing.
    explicit LogOutPut(const QString& fileName);
    ~LogOutPut();
    LogOutPut(const LogOutPut&) = delete;
    LogOutPut& operator=(const LogOutPut&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }

    // message: code page 932. Only its first 94 bytes are kept, cut on the byte
    // even inside a double-byte character, so every record keeps its fixed
    // layout. level: 0 "[INF]", 1 "[WAR]", 2 "[ERR]", anything else "[INF]".
    // Never fails to the caller; an error loses this record only.
    // Safe from any thread, and against writers in other processes that
    // opened the file themselves.
    void Write(const QByteArray& message, int32_t level) noexcept;
    // The same, converting the text to code page 932 first.
    void Write(const QString& message, int32_t level) noexcept;

private:
    void WriteLocked(const QByteArray& message, int32_t level);

    std::mutex mutex_;
    // Kept open for the log's life, used under mutex_.
    platform::Text::Cp932Encoder encoder_;
    QString path_;
    int fd_ = -1;
};
