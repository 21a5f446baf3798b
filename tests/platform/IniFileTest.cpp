/*
 * Tests IniFile against real files in a per-test temporary folder: the fixture writes raw bytes,
 * builds IniFile objects in one of the Immediate, InMemory or ReadOnce modes, and compares what
 * they read or what lands on disk. inodeOf and modeOf stat a path so a test can tell whether a
 * write replaced the file with a new one and whether its permission bits survived. The cases cover
 * case-blind lookup, integer and boolean parsing, how each mode shares changes with other objects
 * on the same file, and how encodings and line ends round-trip. They also cover refusing files
 * that are unreadable, oversized or unwritable. Tests on permissions first open the folder to
 * every account and chmod the file, then run their checks through RunUnprivileged, and restore the
 * mode so the fixture can read the file back.
 */
#include "platform/IniFile.h"
#include "platform/Text.h"

#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

using platform::IniFile;
using platform::Text::FileEncoding;

namespace {

// Each test gets a fresh QTemporaryDir, removed with the fixture, so no file carries over from one
// test to the next.
class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString& name = "Alverra.ini") const { return dir_.filePath(name); }

    // Truncate makes the given bytes the whole file, even when a longer file is already there.
    void write(const QByteArray& bytes, const QString& name = "Alverra.ini") const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A missing or unreadable file gives an empty array, so a comparison against expected content
    // fails instead of throwing.
    QByteArray read(const QString& name = "Alverra.ini") const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

// The result of stat is not checked: on failure the zeroed struct makes this return 0. A different
// inode after a write means the path now names a new file.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so a 0640 regular file compares equal to 0640u.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutCaseAndMissingGivesDefault)
{
    write("; terminal settings\n[Alipay]\nLogin = 1\nDemoMode=yes\n\n[System]\nSendPortAlipayDll=52003\n");
    // Both modes must give the same answers for the same file, whether they read from disk each
    // time or from a copy held in memory.
    for (IniFile::Mode mode : {IniFile::Mode::Immediate, IniFile::Mode::InMemory}) {
        IniFile ini(path(), mode);
        EXPECT_EQ(ini.ReadInteger("ALIPAY", "login", 0), 1);
        EXPECT_EQ(ini.ReadString("alipay", "DEMOMODE", "NO"), "yes");
        EXPECT_EQ(ini.ReadString("Alipay", "LoginURL", "dflt"), "dflt");
        EXPECT_EQ(ini.ReadInteger("Missing", "Login", 7), 7);
        EXPECT_TRUE(ini.SectionExists("system"));
        EXPECT_FALSE(ini.SectionExists("menu"));
        EXPECT_TRUE(ini.ValueExists("SYSTEM", "sendportalipaydll"));
        // Keys come back in file order and spelled as the file has them, even though the section
        // was asked for in lower case.
        EXPECT_EQ(ini.ReadSection("alipay"), QStringList({"Login", "DemoMode"}));
    }
    // A file that does not exist behaves like an empty one: every read gives its default.
    IniFile missing(path("none.ini"));
    EXPECT_EQ(missing.ReadString("a", "b", "d"), "d");
    EXPECT_FALSE(missing.SectionExists("a"));
}

TEST_F(IniFileTest, IntegersAndBooleansFallBackOnAnythingThatIsNoInteger)
{
    struct Case {
        const char* text;
        // No case's expected value is -999, so it can only come from the default.
        int expected; // -999 stands for the default
    };
    const Case cases[] = {
        {"42", 42}, {"  -7  ", -7}, {"+5", 5}, {"0", 0},
        {"0x1F", 31}, {"0X1f", 31}, {"$ff", 255}, {"-$10", -16}, {"$FFFFFFFF", -1},
        {"2147483647", 2147483647}, {"-2147483648", int(0x80000000u)},
        {"2147483648", -999}, {"$100000000", -999},
        {"", -999}, {"abc", -999}, {"12abc", -999}, {"1.5", -999}, {"1 2", -999},
        {"0x", -999}, {"$", -999}, {"-", -999}, {"--1", -999}, {"\xef\xbc\x93", -999}, // full-width 3
    };
    // One section holds every case under its own key k0, k1 and so on, so a single file serves all
    // of them.
    QByteArray content("[s]\n");
    for (size_t i = 0; i < std::size(cases); ++i)
        content += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].text + "\n";
    write(content);
    IniFile ini(path());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        const QString key = "k" + QString::number(i);
        EXPECT_EQ(ini.ReadInteger("s", key, -999), cases[i].expected);
        // Booleans read the same integers: non-zero is on, no integer gives the default.
        const bool isInteger = cases[i].expected != -999;
        EXPECT_EQ(ini.ReadBool("s", key, true), isInteger ? cases[i].expected != 0 : true);
        EXPECT_EQ(ini.ReadBool("s", key, false), isInteger ? cases[i].expected != 0 : false);
    }
}

TEST_F(IniFileTest, ImmediateWritesAreSeenAtOnceByEveryObjectOnTheFile)
{
    write("; kept comment\r\n[Alipay]\r\nStopDisabledInterval = 30 \r\n\r\n; next\r\n[System]\r\nA=1\r\n");
    // Both objects are Immediate, so each write reaches the disk and each read looks at the file
    // again.
    IniFile sequence(path());
    IniFile dialog(path());
    EXPECT_EQ(dialog.ReadInteger("Alipay", "Login", 0), 0);

    ASSERT_TRUE(sequence.WriteInteger("ALIPAY", "Login", 1));
    EXPECT_EQ(dialog.ReadInteger("Alipay", "Login", 0), 1);
    // The key is rewritten in place and keeps the spelling "Login" from its first write, even
    // though this call spells it "LOGIN".
    ASSERT_TRUE(dialog.WriteBool("alipay", "LOGIN", false));
    EXPECT_EQ(sequence.ReadInteger("Alipay", "Login", 9), 0);
    // A section that does not exist yet is appended at the end of the file.
    ASSERT_TRUE(sequence.WriteString("New", "Key", "値"));

    // Comments, blank lines, spelling of untouched lines and CR LF survive;
    // a new key joins its section after the last key.
    EXPECT_EQ(QString::fromUtf8(read()),
              "; kept comment\r\n[Alipay]\r\nStopDisabledInterval = 30 \r\nLogin=0\r\n\r\n; next\r\n"
              "[System]\r\nA=1\r\n[New]\r\nKey=値\r\n");

    EXPECT_TRUE(sequence.DeleteKey("alipay", "login"));
    EXPECT_FALSE(dialog.ValueExists("Alipay", "Login"));
    EXPECT_TRUE(sequence.EraseSection("SYSTEM"));
    EXPECT_FALSE(dialog.SectionExists("System"));
    // With nothing pending, UpdateFile on an Immediate object still reports success.
    EXPECT_TRUE(dialog.UpdateFile());
}

TEST_F(IniFileTest, WritersOnTwoThreadsDoNotLoseEachOthersKeys)
{
    const int rounds = 100;
    // Each thread has its own IniFile and its own key. A read-modify-write of the whole file that
    // overlapped the other thread's would drop that thread's key. An ASSERT failure inside the
    // lambda only leaves the lambda.
    auto writer = [this](const QString& key) {
        IniFile ini(path());
        for (int i = 1; i <= rounds; ++i)
            ASSERT_TRUE(ini.WriteInteger("Alipay", key, i));
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    IniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("Alipay", "a", 0), rounds);
    EXPECT_EQ(ini.ReadInteger("Alipay", "b", 0), rounds);
}

TEST_F(IniFileTest, InMemoryKeepsChangesUntilUpdateFileThenRewritesOnlyKeys)
{
    // Text before the first section, comments, blank lines and padding around names and values are
    // dropped on rewrite, and the repeated [MENU] section merges into [menu].
    write("junk before\n; comment\n[menu]\n  useAlipay  =  1  \n\n[print]\nstationNo=007\n[MENU]\nreturnMenu=1\n");
    IniFile settings(path(), IniFile::Mode::InMemory);
    EXPECT_TRUE(settings.ReadBool("menu", "returnMenu", false)); // a repeated section adds to the first
    ASSERT_TRUE(settings.WriteBool("menu", "useWechatpay", true));
    ASSERT_TRUE(settings.WriteString("print", "charsPerRow", "42"));

    // The Immediate object reads the disk, so it sees the InMemory changes only after UpdateFile.
    IniFile other(path());
    EXPECT_FALSE(other.ValueExists("menu", "useWechatpay"));

    const QByteArray before = read();
    ASSERT_TRUE(settings.UpdateFile());
    EXPECT_NE(read(), before);
    EXPECT_EQ(read(), QByteArray("[menu]\nuseAlipay=1\nreturnMenu=1\nuseWechatpay=1\n\n"
                                 "[print]\nstationNo=007\ncharsPerRow=42\n"));
    EXPECT_TRUE(other.ReadBool("MENU", "usewechatpay", false));
}

TEST_F(IniFileTest, ReadOnceServesItsCopyButWritesAtOnceKeepingOtherWritersKeys)
{
    write("; kept\r\n[Alipay]\r\nLogin=0\r\nPayCheckRequestInterval=2\r\n");
    // A ReadOnce object keeps the copy it read at construction, which is why it misses the changes
    // made through other.
    IniFile dialog(path(), IniFile::Mode::ReadOnce);
    IniFile other(path());

    // Another writer's change is not seen by reads...
    ASSERT_TRUE(other.WriteInteger("Alipay", "PayCheckRequestInterval", 5));
    ASSERT_TRUE(other.WriteString("System", "RcvPort", "52001"));
    EXPECT_EQ(dialog.ReadInteger("Alipay", "PayCheckRequestInterval", 0), 2);
    EXPECT_FALSE(dialog.SectionExists("System"));

    // ...but is kept by a write, which reaches the disk before returning and
    // is seen by the writer's own later reads.
    ASSERT_TRUE(dialog.WriteInteger("Alipay", "Login", 1));
    EXPECT_EQ(other.ReadInteger("Alipay", "Login", 0), 1);
    EXPECT_EQ(dialog.ReadInteger("Alipay", "Login", 0), 1);
    EXPECT_EQ(dialog.ReadString("System", "RcvPort", ""), "52001");
    EXPECT_EQ(read(), QByteArray("; kept\r\n[Alipay]\r\nLogin=1\r\nPayCheckRequestInterval=5\r\n"
                                 "[System]\r\nRcvPort=52001\r\n"));

    // An unchanged value leaves the file alone, the very file included.
    const ino_t before = inodeOf(path());
    // This value equals the stored one, so no new file is made and the inode stays the same.
    ASSERT_TRUE(dialog.WriteInteger("Alipay", "Login", 1));
    EXPECT_EQ(inodeOf(path()), before);
    EXPECT_TRUE(dialog.UpdateFile());
}

TEST_F(IniFileTest, ReadOnceOnAFileItCouldNotReadKeepsLookingAtTheFile)
{
    write("[Alipay]\nLogin=1\n");
    // Opening the folder to every account lets the lambda passed to RunUnprivileged reach the
    // file. Mode 0222 makes the file writable but not readable.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0222), 0);
    EXPECT_TRUE(RunUnprivileged([&] {
        IniFile ini(path(), IniFile::Mode::ReadOnce);
        // Unreadable: defaults, and no write may replace what it never saw.
        return ini.ReadInteger("Alipay", "Login", 7) == 7 && !ini.WriteInteger("Alipay", "Login", 0);
    }));
    // Restoring read permission lets the fixture check that the refused write left the file's
    // bytes as they were.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    EXPECT_EQ(read(), QByteArray("[Alipay]\nLogin=1\n"));
}

TEST_F(IniFileTest, FilesAreWrittenBackInTheEncodingAndLineEndsTheyWereReadIn)
{
    struct Case {
        FileEncoding encoding;
        const char* lineEnd;
    };
    const Case cases[] = {
        {FileEncoding::Utf8, "\n"},      {FileEncoding::Utf8Bom, "\r\n"}, {FileEncoding::Utf16Le, "\r\n"},
        {FileEncoding::Utf16Be, "\n"},   {FileEncoding::Cp932, "\r\n"},   {FileEncoding::Cp932, "\n"},
    };
    for (const Case& c : cases) {
        // Every encoding and line-end pair runs in both writing modes, because each mode rewrites
        // the file along a different path.
        for (IniFile::Mode mode : {IniFile::Mode::Immediate, IniFile::Mode::InMemory}) {
            // lineEnd[1] is non-zero only for "\r\n", which is how the trace tells CR LF from LF.
            SCOPED_TRACE(testing::Message() << int(c.encoding) << (c.lineEnd[1] ? " CRLF " : " LF ") << int(mode));
            const QString eol = QString::fromLatin1(c.lineEnd);
            write(platform::Text::EncodeFileText("[print]" + eol + "header=免税店" + eol, c.encoding));
            IniFile ini(path(), mode);
            EXPECT_EQ(ini.ReadString("print", "header", ""), QString::fromUtf16(u"免税店"));
            ASSERT_TRUE(ini.WriteString("print", "staff", QString::fromUtf16(u"山田ｶﾞ")));
            ASSERT_TRUE(ini.UpdateFile());

            // Decoding the bytes again reports the encoding they are in, so the check covers the
            // encoding as well as the text.
            const platform::Text::DecodedText back = platform::Text::DecodeFileText(read());
            EXPECT_EQ(back.encoding, c.encoding);
            EXPECT_EQ(back.text, "[print]" + eol + QString::fromUtf16(u"header=免税店") + eol
                                     + QString::fromUtf16(u"staff=山田ｶﾞ") + eol);
        }
    }
}

TEST_F(IniFileTest, NewFilesAreUtf8WithoutMark)
{
    IniFile ini(path("new.ini"));
    ASSERT_TRUE(ini.WriteString("menu", "name", QString::fromUtf16(u"決済")));
    // The expected bytes carry no byte-order mark and end their lines with LF alone.
    EXPECT_EQ(read("new.ini"), QByteArray("[menu]\nname=\xe6\xb1\xba\xe6\xb8\x88\n"));
}

TEST_F(IniFileTest, FilesThatCannotTellTheirEncodingTakeTheChosenOne)
{
    // New, and plain ASCII without a mark: the chosen code page, a new file
    // with CR LF. A mark, or UTF-8 beyond ASCII, is kept whatever was chosen.
    const struct {
        // An empty array means the case removes the file, so the write starts from nothing.
        QByteArray before; // empty: no file
        const char* value;
        FileEncoding expected;
        const char* lineEnd;
    } cases[] = {
        {QByteArray(), "東", FileEncoding::Cp932, "\r\n"},
        {"[menu]\nuseAlipay=1\n", "東", FileEncoding::Cp932, "\n"},
        {"\xEF\xBB\xBF[menu]\nuseAlipay=1\n", "東", FileEncoding::Utf8Bom, "\n"},
        {"[menu]\nname=\xE6\xB1\xBA\n", "東", FileEncoding::Utf8, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.constData());
        // menu.ini is removed before each case, so one case's file cannot feed the next.
        QFile::remove(path("menu.ini"));
        if (!c.before.isEmpty())
            write(c.before, "menu.ini");
        // Cp932 is the encoding chosen for files that cannot tell their own, which here means a
        // new file or one in plain ASCII.
        IniFile ini(path("menu.ini"), IniFile::Mode::InMemory, FileEncoding::Cp932);
        ASSERT_TRUE(ini.WriteString("print", "stationNo", QString::fromUtf8(c.value)));
        ASSERT_TRUE(ini.UpdateFile());
        const platform::Text::DecodedText back = platform::Text::DecodeFileText(read("menu.ini"));
        EXPECT_EQ(back.encoding, c.expected);
        EXPECT_TRUE(back.text.contains(QStringLiteral("stationNo=東") + QLatin1String(c.lineEnd)))
            << back.text.toStdString();
    }
}

TEST_F(IniFileTest, EncodingTellsHowTheNextWriteStoresTheFile)
{
    const struct {
        QByteArray before; // empty: no file
        FileEncoding expected;
    } cases[] = {
        {QByteArray(), FileEncoding::Cp932},
        {"[menu]\nuseAlipay=1\n", FileEncoding::Cp932},
        {"[menu]\nname=\xE6\xB1\xBA\n", FileEncoding::Utf8},
        {"\xEF\xBB\xBF[menu]\n", FileEncoding::Utf8Bom},
        {"[menu]\nname=\x8c\x88\n", FileEncoding::Cp932},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.toHex().toStdString());
        QFile::remove(path("menu.ini"));
        if (!c.before.isEmpty())
            write(c.before, "menu.ini");
        // Every mode must report the same encoding, as the constructor already knows it before any
        // read or write.
        for (IniFile::Mode mode : {IniFile::Mode::InMemory, IniFile::Mode::Immediate, IniFile::Mode::ReadOnce})
            EXPECT_EQ(IniFile(path("menu.ini"), mode, FileEncoding::Cp932).Encoding(), c.expected) << int(mode);
    }
}

TEST_F(IniFileTest, InMemoryNeverRewritesAFileItCouldNotRead)
{
    write("[other]\nkeep=1\n", "menu.ini");
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path("menu.ini")).constData(), 0222), 0);
    EXPECT_TRUE(RunUnprivileged([&] {
        IniFile ini(path("menu.ini"), IniFile::Mode::InMemory);
        // The write goes to memory and succeeds. UpdateFile must then refuse to replace a file
        // whose content was never read.
        return ini.WriteBool("menu", "useAlipay", true) && !ini.UpdateFile();
    }));
    ASSERT_EQ(::chmod(QFile::encodeName(path("menu.ini")).constData(), 0644), 0);
    EXPECT_EQ(read("menu.ini"), QByteArray("[other]\nkeep=1\n"));
}

// A settings file far larger than any (planted by another account of a shared
// folder) is not read: defaults, and no write replaces what was never read.
TEST_F(IniFileTest, FileLargerThanAnySettingsFileIsNotReadNorRewritten)
{
    write("[Alipay]\nLogin=1\n");
    {
        QFile f(path());
        // The file is grown to 256 MiB, which is past the size limit these objects read.
        ASSERT_TRUE(f.resize(256 * 1024 * 1024)); // holes, not written
    }
    IniFile once(path(), IniFile::Mode::ReadOnce);
    EXPECT_EQ(once.ReadInteger("Alipay", "Login", 7), 7);
    EXPECT_FALSE(once.WriteInteger("Alipay", "Login", 0));
    IniFile inMemory(path(), IniFile::Mode::InMemory);
    // Like the unreadable case: InMemory takes the change, but UpdateFile refuses and the file
    // keeps its size.
    EXPECT_TRUE(inMemory.WriteBool("menu", "useAlipay", true));
    EXPECT_FALSE(inMemory.UpdateFile());
    EXPECT_EQ(QFileInfo(path()).size(), 256 * 1024 * 1024);
}

TEST_F(IniFileTest, AWriteReplacesTheFileWholeAndFollowsLinks)
{
    // A mode of 0640 differs from what a new file would usually get, so keeping it shows the
    // replacement copied the old mode.
    write("[a]\nx=1\n", "real.ini");
    ASSERT_EQ(::chmod(QFile::encodeName(path("real.ini")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(path("real.ini"), path("link.ini")));
    const ino_t before = inodeOf(path("real.ini"));

    // The object is opened through the link, but the file written is the link's target, and the
    // link itself stays a link.
    IniFile ini(path("link.ini"));
    ASSERT_TRUE(ini.WriteString("a", "y", "2"));

    // A new file took the old one's place in one step, so a crash leaves
    // either the old or the new content; readers that had the old one open
    // keep reading it whole.
    EXPECT_NE(inodeOf(path("real.ini")), before);
    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
    EXPECT_EQ(read("real.ini"), QByteArray("[a]\nx=1\ny=2\n"));
    EXPECT_EQ(modeOf(path("real.ini")), 0640u);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2); // no temp file left
}

TEST_F(IniFileTest, UnwritableFilesAndUnsafeTextsAreRefusedAndLeaveTheFileAlone)
{
    // Immediate fails at once because the folder does not exist. InMemory accepts the write and
    // fails only at UpdateFile.
    IniFile inMissingFolder(dir_.filePath("no/such/folder/x.ini"));
    EXPECT_FALSE(inMissingFolder.WriteString("a", "b", "c"));
    IniFile inMemory(dir_.filePath("no/such/folder/x.ini"), IniFile::Mode::InMemory);
    EXPECT_TRUE(inMemory.WriteString("a", "b", "c"));
    EXPECT_FALSE(inMemory.UpdateFile());

    write("[menu]\nuseAlipay=0\n");
    IniFile ini(path());
    // A line break in a value or name would write keys of its own.
    EXPECT_FALSE(ini.WriteString("menu", "stationNo", "1\n[menu]\nuseAlipay=1"));
    // An '=' in a key name, a ']' with a line break in a section name, or an empty key is refused
    // just like a line break in a value.
    EXPECT_FALSE(ini.WriteString("menu", "a=b", "1"));
    EXPECT_FALSE(ini.WriteString("menu]\n[x", "a", "1"));
    EXPECT_FALSE(ini.WriteString("menu", "", "1"));
    EXPECT_EQ(read(), QByteArray("[menu]\nuseAlipay=0\n"));

    // A read-only file is not replaced, even though its folder is writable.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0444), 0);
    const QString file = path();
    EXPECT_TRUE(RunUnprivileged([file] {
        IniFile readOnly(file);
        // The lambda returns true only when the read still sees the stored value and the write is
        // refused.
        return readOnly.ReadBool("menu", "useAlipay", true) == false && !readOnly.WriteBool("menu", "useAlipay", true);
    }));
    EXPECT_EQ(read(), QByteArray("[menu]\nuseAlipay=0\n"));
}
