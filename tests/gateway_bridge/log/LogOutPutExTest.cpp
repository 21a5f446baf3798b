/*
 * Tests LogOutPutEx, the appending text log. Each Write adds one line: a timestamp to the
 * millisecond, a level tag and the message, ended by CR LF. Reopening the file keeps the earlier
 * lines. A file strictly larger than RestartSize is written from offset zero without being
 * shortened. A path that cannot be opened gives a log whose writes do nothing. FixedClock makes
 * every timestamp the same.
 */
#include "log/LogOutPutEx.h"
#include "LogTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AppendLogTest : public ::testing::Test {
protected:
    QString LogPath() const { return dir_.filePath("db.log"); }

    QTemporaryDir dir_;
    // 07:08:09 and 12 ms show up in each line as "07:08:09.012".
    FixedClock clock_{QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 12))};
};

TEST_F(AppendLogTest, MissingFileIsCreatedAndLinesAreAppendedWhole)
{
    {
        LogOutPutEx log(LogPath());
        ASSERT_TRUE(log.IsOpen());
        // Level 2 gives [ERR], 1 gives [WAR], and 7 falls back to [INF].
        log.Write(QByteArray("first"), 2);
        log.Write(QByteArray(200, 'y'), 7);  // no cut, no fixed length
    }
    {
        LogOutPutEx log(LogPath());
        log.Write(QByteArray("after reopening"), 1);
    }
    EXPECT_EQ(ReadAll(LogPath()), "2024/03/05 07:08:09.012 [ERR] first\r\n"
                                  "2024/03/05 07:08:09.012 [INF] " + QByteArray(200, 'y') + "\r\n"
                                  "2024/03/05 07:08:09.012 [WAR] after reopening\r\n");
}

TEST_F(AppendLogTest, OnlyAFileOverTheLimitStartsOverAtItsBeginning)
{
    const QByteArray line1 = "2024/03/05 07:08:09.012 [INF] one\r\n";
    const QByteArray line2 = "2024/03/05 07:08:09.012 [INF] two\r\n";
    // The test tries a file exactly at the limit and one byte over it. Only the larger one
    // restarts.
    for (qsizetype size : {LogOutPutEx::RestartSize, LogOutPutEx::RestartSize + 1}) {
        SCOPED_TRACE(size);
        const QByteArray old(size, 'o');
        WriteFile(LogPath(), old);
        {
            LogOutPutEx log(LogPath());
            log.Write(QByteArray("one"), 0);
            log.Write(QByteArray("two"), 0);
        }
        const QByteArray file = ReadAll(LogPath());
        // After a restart, the first line overwrites bytes from offset 0 and the old bytes after
        // it stay. The second write lands at the file's end, so the file grows by that line's
        // length.
        if (size > LogOutPutEx::RestartSize) {
            // The first line overwrites the oldest bytes; nothing shortens the file.
            EXPECT_EQ(file, line1 + old.mid(line1.size()) + line2);
        } else {
            EXPECT_EQ(file, old + line1 + line2);
        }
    }
}

TEST_F(AppendLogTest, UnopenableFileLeavesAQuietLog)
{
    WriteFile(dir_.filePath("plain"), "not a folder");
    LogOutPutEx log(dir_.filePath("plain/db.log"));
    EXPECT_FALSE(log.IsOpen());
    // Both Write overloads are called on the unopened log. The test passes as long as they return.
    log.Write(QByteArray("lost"), 2);
    log.Write(QStringLiteral("lost"), 0);
}

} // namespace
