// The append log: one time-stamped line per write (milliseconds included),
// code page 932, CR LF, no fixed length.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <mutex>

class LogOutPutEx {
public:
    // A file larger than this when opened starts over at its beginning.
    static constexpr qint64 RestartSize = 1000000;

    // Placed like the ring log (see ResolveLogPath). A file that cannot be
    // opened or created leaves the log closed; every Write then does nothing.
    explicit LogOutPutEx(const QString& fileName);
    ~LogOutPutEx();
    LogOutPutEx(const LogOutPutEx&) = delete;
    LogOutPutEx& operator=(const LogOutPutEx&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }

    // message: code page 932, written whole. The first line after opening a
    // file larger than RestartSize goes to offset 0 (over the oldest lines);
    // every other line goes to the end. The file is never shortened.
    void Write(const QByteArray& message, int32_t level) noexcept;
    void Write(const QString& message, int32_t level) noexcept;

private:
    std::mutex mutex_;
    QString path_;
    int fd_ = -1;
    bool restart_ = false;
};
