#include "log/LogOutPut.h"
#include "log/LogPlacement.h"
#include "LogTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Points the registry at a store file of the test's own and runs in a
// working folder of its own; both are restored afterwards.
class LogPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(Work()));
        previousDir_ = QDir::currentPath();
        previousRegistry_ = qgetenv("MORVANE_REGISTRY");
        hadRegistry_ = qEnvironmentVariableIsSet("MORVANE_REGISTRY");
        qputenv("MORVANE_REGISTRY", QFile::encodeName(dir_.filePath("registry.ini")));
        QDir::setCurrent(Work());
    }
    void TearDown() override
    {
        QDir::setCurrent(previousDir_);
        if (hadRegistry_)
            qputenv("MORVANE_REGISTRY", previousRegistry_);
        else
            qunsetenv("MORVANE_REGISTRY");
    }
    QString Work() const { return dir_.filePath("work"); }
    void Registry(const QByteArray& installDirLine)
    {
        WriteFile(dir_.filePath("registry.ini"), "[SOFTWARE\\MORVANE\\MVPOS]\n" + installDirLine + "\n");
    }

    QTemporaryDir dir_;
    QString previousDir_;
    QByteArray previousRegistry_;
    bool hadRegistry_ = false;
};

TEST_F(LogPlacementTest, BareNamesGoToTheInstallFoldersLogFolder)
{
    const QString install = dir_.filePath("pos");
    WriteFile(dir_.filePath("blocker"), "a file where a folder would go");
    const struct {
        QByteArray registryLine;
        QString expected;
    } cases[] = {
        {"INSTALLDIR=\"" + QFile::encodeName(install) + "\"", install + "/LOG/Velumo.LOG"},
        // The install folder cannot hold a LOG folder: the working folder takes the log.
        {"INSTALLDIR=\"" + QFile::encodeName(dir_.filePath("blocker")) + "\"",
         QDir::currentPath() + "/Velumo.LOG"},
        // Unreadable value (wrong type): "." stands for the install folder.
        {"INSTALLDIR=dword:00000001", "./LOG/Velumo.LOG"},
        // No value at all: the working folder again, never the file-system root.
        {"", "./LOG/Velumo.LOG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registryLine.toStdString());
        Registry(c.registryLine);
        EXPECT_EQ(ResolveLogPath("Velumo.LOG"), c.expected);
        LogOutPut log("Velumo.LOG");
        EXPECT_TRUE(log.IsOpen());
        EXPECT_TRUE(QFile::exists(c.expected));
        QFile::remove(c.expected);
    }
}

TEST_F(LogPlacementTest, NamesWithAFolderAreUsedUnchanged)
{
    Registry("INSTALLDIR=\"" + QFile::encodeName(dir_.filePath("pos")) + "\"");
    EXPECT_EQ(ResolveLogPath("sub/Velumo.LOG"), "sub/Velumo.LOG");
    EXPECT_EQ(ResolveLogPath(dir_.filePath("x.LOG")), dir_.filePath("x.LOG"));
    EXPECT_FALSE(QDir(dir_.filePath("pos")).exists());
}

} // namespace
