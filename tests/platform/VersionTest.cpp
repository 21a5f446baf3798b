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
