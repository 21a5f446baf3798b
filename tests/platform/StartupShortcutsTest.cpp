/*
 * Tests startup shortcuts kept as desktop entries. The autostart folder follows XDG_CONFIG_HOME,
 * and an entry's path swaps the given name's .lnk suffix for .desktop. A created entry carries
 * Name and Exec lines, and removing an entry that is already gone still succeeds. ExecLine quotes
 * and escapes the target.
 */
#include "platform/StartupShortcuts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace shortcuts = platform::StartupShortcuts;

namespace {

TEST(StartupShortcuts, EntriesLieInTheAutostartFolderUnderTheShortcutsName)
{
    QTemporaryDir config;
    // The variable is pointed at the temporary folder, and the old value is put back at the end of
    // the test.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    EXPECT_EQ(shortcuts::Folder(), config.path() + QStringLiteral("/autostart"));
    EXPECT_EQ(shortcuts::EntryPath(QStringLiteral("Tazunaメニュー.lnk")),
        config.path() + QStringLiteral("/autostart/Tazunaメニュー.desktop"));

    const QString entry = shortcuts::EntryPath(QStringLiteral("Tazuna.lnk"));
    ASSERT_TRUE(shortcuts::CreateShortcut(QStringLiteral("/opt/a b/Tazuna"), entry, QString(), QString()));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Tazuna\n")));
    // The space in the path forces the quotes around the Exec value.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/a b/Tazuna\"\n")));
    EXPECT_TRUE(shortcuts::RemoveShortcut(entry));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(shortcuts::RemoveShortcut(entry)); // already gone: no error
    qputenv("XDG_CONFIG_HOME", old);
}

TEST(StartupShortcuts, ExecLineStartsExactlyTheGivenFile)
{
    // Each case traces ExecLine. A space makes the target quoted. A percent sign is doubled.
    // Inside quotes, $, backquote and double quote get a backslash. The arguments are appended
    // after one space, unchanged.
    const struct {
        const char* target;
        const char* arguments;
        const char* exec;
    } cases[] = {
        {"/opt/tazuna/Tazuna", "", "/opt/tazuna/Tazuna"},
        {"/opt/tax free/Tazuna", "", "\"/opt/tax free/Tazuna\""},
        {"/opt/100%/Tazuna", "", "/opt/100%%/Tazuna"},
        {"/opt/$HOME`x`/a\"b", "", "\"/opt/\\$HOME\\`x\\`/a\\\"b\""},
        {"/opt/t/Tazuna", "/start \"two words\"", "/opt/t/Tazuna /start \"two words\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortcuts::ExecLine(QString::fromUtf8(c.target), QString::fromUtf8(c.arguments)),
            QString::fromUtf8(c.exec))
            << c.target;
}

} // namespace
