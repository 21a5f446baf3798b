/*
 * Tests LogOutPut, the fixed-record ring log. Every record is R bytes: 120 bytes of blank-padded
 * text, then CR LF. Record 0 is a header holding the number of the last record written. Opening a
 * missing file writes header "0". Each Write reads the header, puts its record at offset
 * (header+1)*R and stores the new number in the header. The tests cover the record layout, level
 * tags and message cutting, how the header is parsed (damaged, oversized and full-ring values),
 * file permissions, a log shared by two accounts through a group folder, and concurrent writers in
 * threads and processes.
 */
#include "log/LogOutPut.h"
#include "LogTestSupport.h"
#include "Unprivileged.h"

#include "platform/FolderGroupAccess.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Record size in bytes. RingLine shows it is 122, and every record starts at a multiple of it.
constexpr int R = LogOutPut::RecordSize;

class RingLogTest : public ::testing::Test {
protected:
    QString LogPath() const { return dir_.filePath("LOG/Velumo.LOG"); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dir_.filePath("LOG"))); }

    QTemporaryDir dir_;
    FixedClock clock_{QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 12))};
};

TEST_F(RingLogTest, NewFileGetsHeaderThenRecordsAtTheirOffsets)
{
    LogOutPut log(LogPath());
    ASSERT_TRUE(log.IsOpen());
    // A new file holds only the header record, with "0".
    EXPECT_EQ(ReadAll(LogPath()), RingLine("0"));

    // Ring timestamps stop at seconds and have no milliseconds.
    log.Write(QByteArray("決済開始"), 0);  // bytes passed through as they are
    log.Write(QByteArray("second"), 2);
    const QByteArray file = ReadAll(LogPath());
    ASSERT_EQ(file.size(), 3 * R);
    // After two writes the header reads "2", the number of the last record written.
    EXPECT_EQ(file.mid(0, R), RingLine("2"));
    EXPECT_EQ(file.mid(R, R), RingLine("2024/03/05 07:08:09 [INF] 決済開始"));
    EXPECT_EQ(file.mid(2 * R, R), RingLine("2024/03/05 07:08:09 [ERR] second"));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(LogPath()).constData(), &info), 0);
    // Others must have no permission bits on the file.
    EXPECT_EQ(info.st_mode & S_IRWXO, 0u) << "the log must not be world-readable";
}

TEST_F(RingLogTest, LevelTagsAndMessageCut)
{
    const QByteArray hundred(100, 'x');
    // 93 single bytes, then "あ" (0x82 0xA0) straddling the limit: its lead byte is kept alone.
    const QByteArray straddling = QByteArray(93, 'a') + "\x82\xa0";
    const struct {
        QByteArray message;
        int level;
        QByteArray expectedTail;  // from offset 20 to 120, blanks trimmed
    } cases[] = {
        {"lvl", 0, "[INF] lvl"},
        {"lvl", 1, "[WAR] lvl"},
        {"lvl", 2, "[ERR] lvl"},
        {"lvl", 5, "[INF] lvl"},
        {"lvl", -1, "[INF] lvl"},
        {"", 0, "[INF]"},
        {hundred, 0, "[INF] " + hundred.left(94)},
        {straddling, 0, "[INF] " + QByteArray(93, 'a') + "\x82"},
        {"a\nb\tc", 0, "[INF] a\nb\tc"},
    };
    {
        LogOutPut log(LogPath());
        for (const auto& c : cases)
            log.Write(c.message, c.level);
    }
    const QByteArray file = ReadAll(LogPath());
    // One header record plus one record for each case.
    ASSERT_EQ(file.size(), R * (1 + qsizetype(std::size(cases))));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QByteArray record = file.mid(R * qsizetype(i + 1), R);
        SCOPED_TRACE(i);
        // Bytes 0..19 hold the timestamp and a blank, the tag starts at 20, and the message starts
        // at 26.
        EXPECT_EQ(record.left(20), "2024/03/05 07:08:09 ");
        EXPECT_EQ(record.mid(20, 100).trimmed(), cases[i].expectedTail.trimmed());
        // Any bytes between the end of the message area and offset 120 must be blanks.
        EXPECT_EQ(record.mid(26 + LogOutPut::MessageBytes, 120 - 26 - LogOutPut::MessageBytes),
                  QByteArray(120 - 26 - LogOutPut::MessageBytes, ' '));
        EXPECT_EQ(record.right(2), "\r\n");
    }
    // Record 6 is the empty message (case 5 plus the header). It holds only "[INF]" and 95 blanks,
    // with no separator after the tag.
    EXPECT_EQ(file.mid(R * 6 + 20, 100), "[INF]" + QByteArray(95, ' '));
}

TEST_F(RingLogTest, HeaderDecidesTheNextRecord)
{
    const struct {
        QByteArray header;  // first bytes of record 0; the rest is blanks and CR LF
        int32_t next;
    } cases[] = {
        {"0", 1},
        {"41", 42},
        {"  41  ", 42},
        {QByteArray("7\0\0\0\0\0", 6), 8},  // damaged: control characters around the number
        {"499999", 500000},
        {"500000", 1},                       // full ring: back to the oldest
        {"999999", 1},
        {"1234567", 123457},                 // only the first six bytes count
        {"abc", 1},
        {"12a", 1},
        {"-5", 1},                           // a negative number restarts the ring
        {"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        // Each case starts from a file holding only its header record.
        QFile::remove(LogPath());
        WriteFile(LogPath(), RingLine(c.header));
        {
            LogOutPut log(LogPath());
            log.Write(QByteArray("next"), 0);
        }
        QFile file(LogPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(R), RingLine(QByteArray::number(c.next)));
        // The record lands at next*R. For "499999" that is 500000*122, i.e. 61,000,000 bytes, far
        // past the old end of the file.
        ASSERT_TRUE(file.seek(qint64(c.next) * R));
        EXPECT_EQ(file.read(R), RingLine("2024/03/05 07:08:09 [INF] next"));
    }
}

// Two accounts taking payments in one program folder shared through a group
// (root:shared 2770) under the usual umask 022: the log folder and the ring
// log the first account's dialog made, the second account's dialog opens and
// writes too (else its payment stops before it starts).
TEST_F(RingLogTest, RingLogMadeByOneAccountIsWrittenByAnother)
{
    // RunAs switches accounts, which needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "two accounts not tried: running as two accounts needs root";
    const std::optional<TillAccount> till = FindTillAccount();
    if (!till)
        GTEST_SKIP() << "two accounts not tried: this machine has no second account to play a till's";
    constexpr gid_t kSharedGroup = 4242;
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    // The folder is owned by root and the shared group. Mode 02770 sets the setgid bit, so new
    // entries take the shared group.
    ASSERT_EQ(::chown(QFile::encodeName(program.path()).constData(), 0, kSharedGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(program.path()).constData(), 02770), 0);
    const QString logDir = program.filePath("LOG");
    // As the dialog opens its log.
    const auto openAndWrite = [&] {
        ::umask(022);
        platform::MakeSharedFolder(logDir);
        LogOutPut log(logDir + QStringLiteral("/Velumo.LOG"));
        if (!log.IsOpen())
            return false;
        log.Write(QByteArray("record"), 0);
        return true;
    };
    EXPECT_TRUE(RunAs(till->uid, kSharedGroup, openAndWrite)) << "first account";
    EXPECT_TRUE(RunAs(65534, kSharedGroup, openAndWrite)) << "second account";
    // Header "2" shows that each account wrote one record.
    EXPECT_EQ(ReadAll(logDir + QStringLiteral("/Velumo.LOG")).left(R), RingLine("2"));
}

TEST_F(RingLogTest, UnopenableFileLeavesAQuietLog)
{
    WriteFile(dir_.filePath("plain"), "not a folder");
    // A path below a regular file fails even for root, unlike a read-only folder.
    for (const QString& path : {dir_.filePath("plain/Velumo.LOG"), dir_.filePath("missing/LOG/Velumo.LOG")}) {
        LogOutPut log(path);
        EXPECT_FALSE(log.IsOpen());
        log.Write(QByteArray("lost"), 2);
        log.Write(QStringLiteral("lost"), 0);
        EXPECT_FALSE(QFile::exists(path));
    }
}

enum class Writers { ThreadsSharingOneLog, ThreadsWithOwnLogs, Processes };

class RingLogConcurrencyTest : public RingLogTest, public ::testing::WithParamInterface<Writers> {};

TEST_P(RingLogConcurrencyTest, NoRecordIsLostOrTorn)
{
    // The writers produce 4×400 = 1600 records, so the file must be 1601 records long and the
    // header must read 1600.
    constexpr int writers = 4;
    constexpr int perWriter = 400;
    const auto writeAll = [&](LogOutPut& log, int writer) {
        for (int i = 0; i < perWriter; ++i)
            log.Write(QByteArray("w") + QByteArray::number(writer) + "-" + QByteArray::number(i), 0);
    };
    {
        // The header is created before any writer starts, so no writers race to create the file.
        LogOutPut create(LogPath());  // one header for all writers to start from
        ASSERT_TRUE(create.IsOpen());
    }

    if (GetParam() == Writers::Processes) {
        std::vector<pid_t> children;
        for (int w = 0; w < writers; ++w) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // Each process opens the file itself: a descriptor inherited
                // through fork would share one lock.
                LogOutPut log(LogPath());
                // The child's exit code reports whether it could open the log.
                writeAll(log, w);
                ::_exit(log.IsOpen() ? 0 : 1);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            // Every child must exit normally with status 0.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    } else {
        LogOutPut shared(LogPath());
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            threads.emplace_back([&, w] {
                // One mode shares a single LogOutPut object across threads. The other gives each
                // thread its own object on the same file.
                if (GetParam() == Writers::ThreadsSharingOneLog) {
                    writeAll(shared, w);
                } else {
                    LogOutPut own(LogPath());
                    writeAll(own, w);
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
    }

    const QByteArray file = ReadAll(LogPath());
    const int total = writers * perWriter;
    // Exactly one slot per write means no two writers claimed the same record number.
    ASSERT_EQ(file.size(), qsizetype(total + 1) * R);
    EXPECT_EQ(file.left(R), RingLine(QByteArray::number(total)));
    QSet<QByteArray> messages;
    for (int n = 1; n <= total; ++n) {
        const QByteArray record = file.mid(qsizetype(n) * R, R);
        // " [INF] " at bytes 19..25 and CR LF at the end show the record was written whole. A
        // record mixed from two writes would fail here.
        ASSERT_EQ(record.mid(19, 7), " [INF] ") << n;
        ASSERT_EQ(record.right(2), "\r\n") << n;
        // The message area is bytes 26..119, blanks trimmed.
        messages.insert(record.mid(26, 94).trimmed());
    }
    // There are 1600 slots and 1600 distinct messages, so finding every message also rules out
    // duplicates.
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < perWriter; ++i)
            EXPECT_TRUE(messages.contains(QByteArray("w") + QByteArray::number(w) + "-" + QByteArray::number(i)));
}

INSTANTIATE_TEST_SUITE_P(Writers, RingLogConcurrencyTest,
                         ::testing::Values(Writers::ThreadsSharingOneLog, Writers::ThreadsWithOwnLogs,
                                           Writers::Processes),
                         [](const ::testing::TestParamInfo<Writers>& info) {
                             // Names for the instantiated tests. Processes is returned after the
                             // switch, so every path returns a name.
                             switch (info.param) {
                             case Writers::ThreadsSharingOneLog:
                                 return "ThreadsSharingOneLog";
                             case Writers::ThreadsWithOwnLogs:
                                 return "ThreadsWithOwnLogs";
                             case Writers::Processes:
                                 break;
                             }
                             return "Processes";
                         });

} // namespace
