#include "platform/Version.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(Version, ReadsTheStampOfOurOwnFilesAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    };
    // The bare marker (as it stands in the reader itself) comes first and must be skipped.
    const QByteArray marker(VELUMO_FILE_VERSION_MARKER);
    const QString stamped = write("ours.so", QByteArray("junk") + marker + '\0' + "x" + marker + "1.2.3" + '\0' + "tail");
    const QString plain = write("theirs.exe", "MZ no stamp here");

    EXPECT_EQ(platform::Version::FileVersion(stamped), "1.2.3");
    EXPECT_EQ(platform::Version::FileVersion(plain), "");
    EXPECT_EQ(platform::Version::FileVersion(dir.filePath("missing.exe")), "");
}

// The file is read piecewise until the stamp is found: a stamp far into the
// file, or one cut by a piece's end at any byte, is still read whole.
TEST(Version, FindsTheStampWhereverItLies)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray marker(VELUMO_FILE_VERSION_MARKER);
    const QByteArray stamp = marker + "10.20.30" + '\0';
    struct Case {
        qsizetype offset;
        const char* name;
    } cases[] = {
        {256 * 1024 - 3, "marker across a piece boundary"},
        {256 * 1024 - marker.size() - 4, "text across a piece boundary"},
        {256 * 1024 - marker.size() - 9, "terminator just after the boundary"},
        {3 * 256 * 1024 + 17, "several pieces in"},
    };
    for (const Case& c : cases) {
        QByteArray content(c.offset, 'x');
        content += stamp;
        content += QByteArray(1000, 'y');
        QFile f(dir.filePath("lib.so"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        EXPECT_EQ(platform::Version::FileVersion(f.fileName()), "10.20.30") << c.name;
    }
    // A text longer than any version, and a marker with nothing after it at
    // the very end, read as no stamp.
    QFile f(dir.filePath("long.so"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(256 * 1024 - 10, 'x') + marker + QByteArray(100, '9') + '\0' + marker);
    f.close();
    EXPECT_EQ(platform::Version::FileVersion(f.fileName()), "");
}
