/*
 * Checks the exported ShowDllPayCheck and ShowDllCloseFDManager against the test database. The pay
 * check holds exactly when qrmst lists each kind in kCheckedKinds once, with other kinds allowed,
 * and it is false whenever the database cannot be used. A definition once loaded is kept until
 * ShowDllCloseFDManager, so tests close the manager before switching definitions. The last test
 * reaches both names through dlopen and dlsym, as a host would.
 */
#include "fixtures/PosTestDatabase.h"

#include "shared/VelumoExports.h"

#include <QStringList>

#include <dlfcn.h>

namespace {

// The kinds the pay check requires; any other kind in qrmst is ignored.
const QList<int> kCheckedKinds = {7, 11, 4, 13, 15, 17, 19, 51};

} // namespace

class DatabaseExportsTest : public PosDatabaseTest {
protected:
    // Replaces qrmst's contents with one row per kind, giving each a card text, 使用フラグ 1 and a
    // rising 表示順 from 1. Values are bound as text and cast by the server.
    void FillQrmst(const QList<int>& kinds)
    {
        Admin().Exec(QStringLiteral("DELETE FROM qrmst"));
        int order = 0;
        for (int kind : kinds)
            Admin().Exec(QStringLiteral("INSERT INTO qrmst VALUES ($1, $2::integer, 1, $3::integer)"),
                         {platform::PgParam::Of(platform::PgType::Text, QStringLiteral("card %1").arg(kind)),
                          platform::PgParam::Of(platform::PgType::Text, QString::number(kind)),
                          platform::PgParam::Of(platform::PgType::Text, QString::number(++order))});
    }
};

TEST_F(DatabaseExportsTest, PayCheckIsTrueExactlyWhenQrmstListsEveryCheckedKindOnce)
{
    WriteOwnDefinition();
    struct Case {
        const char* what;
        QList<int> kinds;
        bool expected;
    };
    // Only the first two pass. A missing 7, a second 19 or an empty table each make the check
    // false.
    const Case cases[] = {
        {"every kind", kCheckedKinds, true},
        {"every kind, plus the generic and unknown kinds", kCheckedKinds + QList<int>{37, 41, 99}, true},
        {"one kind missing", kCheckedKinds.mid(1), false},
        {"one kind twice", kCheckedKinds + QList<int>{19}, false},
        {"empty table", {}, false},
    };
    for (const Case& c : cases) {
        FillQrmst(c.kinds);
        EXPECT_EQ(ShowDllPayCheck(), c.expected) << c.what;
    }
}

TEST_F(DatabaseExportsTest, PayCheckIsFalseWhenTheDatabaseCannotBeUsed)
{
    // The rows are in place, so only the dead server makes the check false.
    FillQrmst(kCheckedKinds);
    WriteDeadDefinition();
    EXPECT_FALSE(ShowDllPayCheck()) << "server down";

    // Closing makes the next call read the working definition again, so the renamed table is what
    // fails.
    ShowDllCloseFDManager();
    WriteOwnDefinition();
    Admin().Exec(QStringLiteral("ALTER TABLE qrmst RENAME TO qrmst_old"));
    EXPECT_FALSE(ShowDllPayCheck()) << "table missing";
}

TEST_F(DatabaseExportsTest, CloseFDManagerMakesTheNextCallReadTheDefinitionsAgain)
{
    FillQrmst(kCheckedKinds);
    WriteOwnDefinition();
    EXPECT_TRUE(ShowDllPayCheck());

    WriteDeadDefinition();
    EXPECT_TRUE(ShowDllPayCheck()) << "the loaded definition is kept";
    ShowDllCloseFDManager();
    // Only after closing is the dead definition read, and the check then fails.
    EXPECT_FALSE(ShowDllPayCheck()) << "the file is read again";
}

// What a POS host does: load the library, look both names up, call them.
TEST_F(DatabaseExportsTest, HostReachesBothExportsThroughTheSharedLibrary)
{
    FillQrmst(kCheckedKinds);
    WriteOwnDefinition();
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at the first
    // call.
    void* lib = dlopen(TEST_BIN_DIR "/libVelumo.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto payCheck = reinterpret_cast<ShowDllPayCheckFn>(dlsym(lib, "ShowDllPayCheck"));
    auto closeManager = reinterpret_cast<ShowDllCloseFDManagerFn>(dlsym(lib, "ShowDllCloseFDManager"));
    ASSERT_NE(payCheck, nullptr);
    ASSERT_NE(closeManager, nullptr);
    EXPECT_TRUE(payCheck());
    closeManager();
    WriteDeadDefinition();
    EXPECT_FALSE(payCheck());
    closeManager();
    dlclose(lib);
}
