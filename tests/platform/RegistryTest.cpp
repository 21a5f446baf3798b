/*
 * Exercises Registry, a store kept in an ini file whose bracketed sections are backslash key paths
 * and whose values are quoted texts, dword integers or hex binaries. Each test works on its own
 * temporary folder, either writing through Registry or hand-writing bytes, and then reads back
 * through a fresh instance. Covered are value types and case-free key names, the encoding read
 * from the bytes, texts holding ini syntax, writes refused when they would not read back,
 * read-only opening, the file's mode, owner and replacement, links at the store's path, and the
 * environment override of the store's location.
 */
#include "platform/Registry.h"

#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using platform::Registry;
using platform::RegistryError;

namespace {

const QString kAccountKey = "SOFTWARE\\MORVANE\\MV";

class RegistryTest : public ::testing::Test {
protected:
    // The store's folder does not exist yet: the first write must create it.
    QString store() const { return dir_.filePath("etc/morvane/registry.ini"); }

    // store()'s folder does not exist at first, so it is made before writing the raw bytes.
    void writeStore(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(store()).absolutePath());
        QFile f(store());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QTemporaryDir dir_;
};

} // namespace

// The writer sits in its own block so its instance is gone before a second one reads the file
// back.
TEST_F(RegistryTest, ValuesKeepTheirTypeAndKeysMatchWithoutCase)
{
    {
        Registry settings(store());
        ASSERT_TRUE(settings.OpenKey(kAccountKey, true));
        settings.WriteString("am", "M0001");
        settings.WriteString("ac", "");
        settings.WriteInteger("count", 42);
        settings.CloseKey();
    }
    Registry dialog(store());
    ASSERT_TRUE(dialog.OpenKeyReadOnly("software\\morvane\\mv"));
    EXPECT_EQ(dialog.ReadString("AM"), "M0001");
    // An empty text still exists as a value, unlike "ap", which was never written.
    EXPECT_TRUE(dialog.ValueExists("ac"));
    EXPECT_EQ(dialog.ReadString("ac"), "");
    EXPECT_FALSE(dialog.ValueExists("ap"));
    EXPECT_EQ(dialog.ReadString("ap"), ""); // a missing value reads as empty text
    EXPECT_EQ(dialog.ReadInteger("count"), 42u);

    // A value of another type is an error the caller must see.
    EXPECT_THROW(dialog.ReadString("count"), RegistryError);
    EXPECT_THROW(dialog.ReadInteger("am"), RegistryError);
    // A missing value reads as empty text, yet as an integer it throws.
    EXPECT_THROW(dialog.ReadInteger("ap"), RegistryError);
}

TEST_F(RegistryTest, HandWrittenStoreIsReadWithItsTypes)
{
    writeStore("; machine settings\n"
               "[SOFTWARE\\MORVANE\\MVPOS]\n"
               "INSTALLDIR=\"/opt/mvpos\"\n"
               "[SOFTWARE\\MORVANE\\MV]\n"
               "am = \"M 1\"\n"
               "ag=dword:0000002A\n"
               "ap=hex:01,02\n"
               "ac=plain text\n"
               "bad=dword:xyz\n"
               "fa=DWORD:00000010\n"
               "fi=HEX:01\n");
    Registry r(store());
    // Leading and trailing backslashes of a key path are dropped, and CurrentPath reports the path
    // without them.
    ASSERT_TRUE(r.OpenKeyReadOnly("\\SOFTWARE\\MORVANE\\MVPOS\\"));
    EXPECT_EQ(r.CurrentPath(), "SOFTWARE\\MORVANE\\MVPOS");
    EXPECT_EQ(r.ReadString("INSTALLDIR"), "/opt/mvpos");
    ASSERT_TRUE(r.OpenKeyReadOnly(kAccountKey));
    // Spaces around the equals sign are dropped and the quotes taken off.
    EXPECT_EQ(r.ReadString("am"), "M 1");
    // A dword is hexadecimal: 0000002A reads as 42, and 00000010 below as 16.
    EXPECT_EQ(r.ReadInteger("ag"), 42u);
    EXPECT_THROW(r.ReadString("ag"), RegistryError);
    EXPECT_THROW(r.ReadString("ap"), RegistryError); // binary
    // Unquoted text is read as a string.
    EXPECT_EQ(r.ReadString("ac"), "plain text");
    EXPECT_THROW(r.ReadInteger("bad"), RegistryError);
    // A type named in capitals is the same type.
    EXPECT_EQ(r.ReadInteger("fa"), 16u);
    EXPECT_THROW(r.ReadString("fa"), RegistryError);
    EXPECT_THROW(r.ReadString("fi"), RegistryError);
}

TEST_F(RegistryTest, StoreIsReadInTheEncodingItsBytesShow)
{
    const QString text = QStringLiteral("[SOFTWARE\\MORVANE\\MV]\r\nam=\"東京-1\"\r\n");
    // Puts the byte-order mark first, then splits each character into low and high byte in the
    // order of the chosen endianness; the text holds only basic-plane characters, so each is a
    // single unit.
    const auto utf16 = [&](bool littleEndian) {
        QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char low = char(c.unicode() & 0xFF);
            const char high = char(c.unicode() >> 8);
            bytes += littleEndian ? low : high;
            bytes += littleEndian ? high : low;
        }
        return bytes;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        QString am;
    } cases[] = {
        {"UTF-16, little-endian with its mark", utf16(true), QStringLiteral("東京-1")},
        {"UTF-16, big-endian with its mark", utf16(false), QStringLiteral("東京-1")},
        // "ﾀｰ" in code page 932 is C0 B0, an overlong spelling of "0" in
        // UTF-8: no UTF-8 at all.
        {"code page 932 whose bytes look like overlong UTF-8", "[SOFTWARE\\MORVANE\\MV]\r\nam=\"\xC0\xB0\"\r\n",
            QStringLiteral("ﾀｰ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeStore(c.bytes);
        Registry r(store());
        ASSERT_TRUE(r.OpenKeyReadOnly(kAccountKey));
        EXPECT_EQ(r.ReadString("am"), c.am);
    }
}

// The texts hold backslashes, quotes, line breaks, outer spaces, equals and semicolon, each
// meaningful in ini syntax, and must come back unchanged.
TEST_F(RegistryTest, TextsRoundTripWhateverTheyHold)
{
    // A leading U+FEFF or U+FFFE is a character of the value, no byte-order
    // mark.
    const QStringList texts = {"c:\\tazuna", "say \"hi\"", "two\nlines\r\n", "  padded  ", "a=b;c", "\\",
                               QString::fromUtf16(u"決済ｶﾞ"), QStringLiteral("\uFEFFpass"), QStringLiteral("\uFFFEBAR"),
                               QStringLiteral("\uFEFF")};
    Registry w(store());
    ASSERT_TRUE(w.OpenKey(kAccountKey, true));
    for (int i = 0; i < texts.size(); ++i)
        w.WriteString("v" + QString::number(i), texts[i]);
    w.WriteString("v0", texts[0]); // overwriting keeps one value
    Registry r(store());
    ASSERT_TRUE(r.OpenKeyReadOnly(kAccountKey));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(r.ReadString("v" + QString::number(i)), texts[i]) << i;

    QFile f(store());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The overwrite of v0 replaced the value rather than adding a second line.
    EXPECT_EQ(f.readAll().count("v0="), 1);
}

// Each case starts from the same code page 932 store; the refused write must throw, leave its
// bytes untouched and leave the old value readable through the same instance.
TEST_F(RegistryTest, WriteThatWouldReadBackOtherwiseIsRefusedAndLeavesTheStore)
{
    // A store in code page 932 whose one non-ASCII text is the value replaced.
    const QByteArray cp932 = "[SOFTWARE\\MORVANE\\MV]\r\nap=\"\x93\x8C\"\r\n";
    const struct {
        const char* what;
        QString value;
    } cases[] = {
        {"a character code page 932 lacks", QStringLiteral("pass€")},
        {"bytes that make the whole store valid UTF-8", QStringLiteral("ﾃｱ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeStore(cp932);
        Registry r(store());
        ASSERT_TRUE(r.OpenKey(kAccountKey, false));
        EXPECT_THROW(r.WriteString("ap", c.value), RegistryError);
        QFile f(store());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), cp932);
        EXPECT_EQ(r.ReadString("ap"), QStringLiteral("東"));
    }
}

// Without a store, neither a read-only open nor an open without create may make the file; reads
// with no open key give empty text and writes throw.
TEST_F(RegistryTest, ReadOnlyOpenNeverCreatesAndNeverWrites)
{
    Registry r(store());
    EXPECT_FALSE(r.OpenKeyReadOnly(kAccountKey));
    EXPECT_FALSE(QFile::exists(store()));
    EXPECT_FALSE(r.OpenKey(kAccountKey, false));
    EXPECT_FALSE(QFile::exists(store()));
    EXPECT_FALSE(r.KeyExists(kAccountKey));
    EXPECT_EQ(r.ReadString("am"), ""); // no open key
    EXPECT_THROW(r.WriteString("am", "x"), RegistryError);

    ASSERT_TRUE(r.OpenKey(kAccountKey, true));
    // Key lookup ignores case once the key exists.
    EXPECT_TRUE(r.KeyExists("software\\MORVANE\\mv"));
    ASSERT_TRUE(r.OpenKeyReadOnly(kAccountKey));
    // Once reopened read-only, both text and integer writes throw.
    EXPECT_THROW(r.WriteString("am", "x"), RegistryError);
    EXPECT_THROW(r.WriteInteger("n", 1), RegistryError);
    EXPECT_FALSE(r.ValueExists("am"));
}

TEST_F(RegistryTest, StoreIsPrivateAndReplacedWhole)
{
    Registry r(store());
    ASSERT_TRUE(r.OpenKey(kAccountKey, true));
    r.WriteString("ap", "secret");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store()).constData(), &st), 0);
    // A new store is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A store someone made readable to all loses that on the next write.
    ASSERT_EQ(::chmod(QFile::encodeName(store()).constData(), 0644), 0);
    const ino_t before = st.st_ino;
    r.WriteString("ac", "");
    ASSERT_EQ(::stat(QFile::encodeName(store()).constData(), &st), 0);
    // The replacement drops the others' read bit but keeps the owner's and group's, so 0644
    // becomes 0640; a new inode shows the file was replaced, and a single file in the folder,
    // hidden ones included, shows nothing was left beside it.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(st.st_ino, before);
    EXPECT_EQ(QDir(QFileInfo(store()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(RegistryTest, FullAccessNeedsTheRightToChangeTheStore)
{
    {
        Registry admin(store());
        ASSERT_TRUE(admin.OpenKey(kAccountKey, true));
        admin.WriteString("am", "M0001");
    }
    // As installed: the store belongs to the administrator.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(store()).constData(), 0644), 0);
    const QString path = store();
    EXPECT_TRUE(RunUnprivileged([path] {
        Registry user(path);
        // Opening for full access must fail both for the existing key and for creating a new one,
        // while a read-only open still reads the value.
        bool ok = !user.OpenKey(kAccountKey, false)                      // existing key, full access
            && !user.OpenKey("SOFTWARE\\Wow6432Node\\MORVANE\\TAZUNA", true) // cannot create either
            && user.OpenKeyReadOnly(kAccountKey) && user.ReadString("am") == "M0001";
        try {
            user.WriteString("am", "changed");
            ok = false;
        } catch (const RegistryError&) {
        }
        return ok;
    }));
    // The refused write left the value in the file unchanged.
    Registry check(store());
    ASSERT_TRUE(check.OpenKeyReadOnly(kAccountKey));
    EXPECT_EQ(check.ReadString("am"), "M0001");
}

TEST_F(RegistryTest, LinkAtTheStoresPathIsNeverWrittenThrough)
{
    // A link someone planted where the store belongs, pointing at a file of
    // root's: the write is refused and the file keeps its content.
    const QString victim = dir_.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("root's own\n");
    }
    QDir().mkpath(QFileInfo(store()).absolutePath());
    ASSERT_TRUE(QFile::link(victim, store()));
    Registry r(store());
    // Opening with create must fail, leaving the linked file's content and the link itself as they
    // were.
    EXPECT_FALSE(r.OpenKey(kAccountKey, true));
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "root's own\n");
    EXPECT_TRUE(QFileInfo(store()).isSymLink());
}

TEST_F(RegistryTest, StoreForTheTillIsReadableThroughItsGroupAndNeverWritableByIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a store for another account and to become that account";
    // The till's account here: nobody, primary group nogroup (65534). The
    // store is root's with the till's group, as the account store's writer
    // leaves it.
    const gid_t tillGroup = 65534;
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    Registry admin(store());
    ASSERT_TRUE(admin.OpenKey(kAccountKey, true));
    admin.WriteString("am", "M0001");
    ASSERT_EQ(::chown(QFile::encodeName(store()).constData(), 0, tillGroup), 0);
    // Group 65534 is the till's group as the comment above states; mode 0640 lets that group read
    // and only root write.
    ASSERT_EQ(::chmod(QFile::encodeName(store()).constData(), 0640), 0);
    struct stat st {};

    // Replaced again: owner, group and mode stay.
    admin.WriteString("ap", "secret");
    ASSERT_EQ(::stat(QFile::encodeName(store()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, tillGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const QString path = store();
    EXPECT_TRUE(RunUnprivileged([path] {
        Registry till(path);
        // Through its group the till reads the secret but cannot open for full access or write.
        bool ok = till.OpenKeyReadOnly(kAccountKey) && till.ReadString("ap") == "secret"
            && !till.OpenKey(kAccountKey, false);
        try {
            till.WriteString("am", "changed");
            ok = false;
        } catch (const RegistryError&) {
        }
        return ok;
    }));
}

TEST(RegistryStorePath, EnvironmentOverridesTheMachineStore)
{
    // Saves whether the variable was set, and its value, so the end of the test puts back the
    // exact prior state, unset included.
    const QByteArray saved = qgetenv("MORVANE_REGISTRY");
    const bool wasSet = qEnvironmentVariableIsSet("MORVANE_REGISTRY");
    qunsetenv("MORVANE_REGISTRY");
    EXPECT_EQ(Registry::StorePath(), "/etc/morvane/registry.ini");
    qputenv("MORVANE_REGISTRY", "/tmp/demo/registry.ini");
    EXPECT_EQ(Registry::StorePath(), "/tmp/demo/registry.ini");
    if (wasSet)
        qputenv("MORVANE_REGISTRY", saved);
    else
        qunsetenv("MORVANE_REGISTRY");
}
