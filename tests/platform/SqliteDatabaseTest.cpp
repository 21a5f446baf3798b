/*
 * Tests the platform SQLite wrapper against real database files in a temporary folder. Each
 * fixture test opens a fresh file, creates table t and then drives it through Prepare, chained
 * Bind calls, Next, the typed column readers, Execute, Reset, transactions and a second connection
 * to the same file. Failures surface as thrown SqliteError objects, and ErrorCodeOf turns them
 * into sqlite result codes that the tests compare. The fixture declares dir_ before db_, so db_ is
 * destroyed first and the folder still exists while it goes away.
 */
#include "platform/SqliteDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using platform::SqliteDatabase;
using platform::SqliteError;
using platform::SqliteTransaction;

namespace {

class SqliteDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp ends the test here, before any file is opened.
        ASSERT_TRUE(dir_.isValid());
        db_.Open(Path());
        db_.Execute(QStringLiteral("create table t (id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER, s TEXT, b BOOL);"));
    }
    QString Path() const { return dir_.filePath(QStringLiteral("test.db")); }

    // count(*) always yields exactly one row, so the result of Next is not checked; the value is
    // read through the alias n.
    int CountRows()
    {
        auto q = db_.Prepare(QStringLiteral("select count(*) as n from t"));
        q.Next();
        return q.Int("n");
    }

    QTemporaryDir dir_;
    SqliteDatabase db_;
};

// Only SqliteError is caught, so any other exception still fails the test; SQLITE_OK means the
// call did not throw.
template <typename Fn>
int ErrorCodeOf(Fn&& fn)
{
    try {
        fn();
    } catch (const SqliteError& e) {
        return e.Code();
    }
    return SQLITE_OK;
}

} // namespace

TEST_F(SqliteDatabaseTest, BoundTextIsStoredExactlyAsGiven)
{
    // Quotes, SQL fragments, non-ASCII and an embedded NUL must all survive:
    // none of them may ever be read as SQL.
    const QString nasty = QStringLiteral("O'Neil'); drop table t; -- 山田\u3000") + QChar(u'\0') + QStringLiteral("x");
    auto insert = db_.Prepare(QStringLiteral("insert into t (n, s, b) values (:n, :s, :b)"));
    // 9'000'000'000 is beyond the 32-bit range, so it must go through BindInt64 and come back
    // unchanged through Int64.
    insert.BindInt64(":n", 9'000'000'000LL).BindText(":s", nasty).BindBool(":b", true);
    insert.Execute();
    const std::int64_t id = db_.LastInsertRowId();
    EXPECT_EQ(db_.Changes(), 1);

    auto select = db_.Prepare(QStringLiteral("select * from t where id = :id"));
    select.BindInt64(":id", id);
    ASSERT_TRUE(select.Next());
    EXPECT_EQ(select.Text("S"), nasty) << "columns are found without regard to case";
    EXPECT_EQ(select.Int64("n"), 9'000'000'000LL);
    EXPECT_TRUE(select.Bool("b"));
    // Only one row has this id, so a second Next reports the end.
    EXPECT_FALSE(select.Next());
}

TEST_F(SqliteDatabaseTest, NullReadsAsEmptyAndFalse)
{
    auto insert = db_.Prepare(QStringLiteral("insert into t (n, s, b) values (:n, :s, :b)"));
    insert.BindNull(":n").BindNull(":s").BindNull(":b").Execute();
    auto select = db_.Prepare(QStringLiteral("select * from t"));
    ASSERT_TRUE(select.Next());
    // IsNull is the only reader that tells NULL apart; the typed readers give an empty QString, 0
    // and false.
    EXPECT_TRUE(select.IsNull("s"));
    EXPECT_EQ(select.Text("s"), QString());
    EXPECT_EQ(select.Int("n"), 0);
    EXPECT_FALSE(select.Bool("b"));
}

TEST_F(SqliteDatabaseTest, StatementRunsAgainAfterReset)
{
    auto insert = db_.Prepare(QStringLiteral("insert into t (n) values (:n)"));
    for (int i = 0; i < 3; ++i) {
        insert.BindInt(":n", i).Execute();
        // Reset comes before the next bind and run; a count of 3 shows that each Execute inserted
        // exactly one row.
        insert.Reset();
    }
    EXPECT_EQ(CountRows(), 3);
}

TEST_F(SqliteDatabaseTest, MistakesOfTheCallerAreReported)
{
    auto insert = db_.Prepare(QStringLiteral("insert into t (n) values (:n)"));
    // A parameter name that is not in the statement is reported as SQLITE_MISUSE, not ignored.
    EXPECT_EQ(ErrorCodeOf([&] { insert.BindInt(":typo", 1); }), SQLITE_MISUSE);

    auto select = db_.Prepare(QStringLiteral("select * from t"));
    EXPECT_EQ(ErrorCodeOf([&] { (void)select.Text("s"); }), SQLITE_MISUSE) << "no row yet";
    insert.BindInt(":n", 1).Execute();
    ASSERT_TRUE(select.Next());
    EXPECT_EQ(ErrorCodeOf([&] { (void)select.Text("missing"); }), SQLITE_MISUSE);

    // A syntax error is caught at Prepare time, and a missing table is caught by Execute, both as
    // SQLITE_ERROR.
    EXPECT_EQ(ErrorCodeOf([&] { db_.Prepare(QStringLiteral("selec nonsense")); }), SQLITE_ERROR);
    EXPECT_EQ(ErrorCodeOf([&] { db_.Execute(QStringLiteral("insert into missing values (1)")); }), SQLITE_ERROR);
}

TEST_F(SqliteDatabaseTest, TransactionKeepsAllOrNothing)
{
    {
        // Leaving the scope without Commit rolls the insert back, so the count stays at 0.
        SqliteTransaction tx(db_);
        db_.Execute(QStringLiteral("insert into t (n) values (1)"));
        // Left without Commit, as when a later statement throws.
    }
    EXPECT_EQ(CountRows(), 0);
    {
        SqliteTransaction tx(db_);
        db_.Execute(QStringLiteral("insert into t (n) values (1)"));
        tx.Commit();
    }
    EXPECT_EQ(CountRows(), 1);
}

TEST_F(SqliteDatabaseTest, LockedFileFailsAsBusyAfterTheTimeOut)
{
    SqliteDatabase other;
    // A 20 ms busy timeout lets the locked case fail quickly instead of waiting.
    other.Open(Path(), std::chrono::milliseconds(20));
    // The open write transaction on db_ holds the file's lock against the other connection.
    SqliteTransaction holding(db_);
    db_.Execute(QStringLiteral("insert into t (n) values (1)"));

    EXPECT_EQ(ErrorCodeOf([&] { other.Execute(QStringLiteral("insert into t (n) values (2)")); }), SQLITE_BUSY);
    auto insert = other.Prepare(QStringLiteral("insert into t (n) values (:n)"));
    insert.BindInt(":n", 3);
    EXPECT_EQ(ErrorCodeOf([&] { insert.Execute(); }), SQLITE_BUSY);

    holding.Commit();
    // The total of 2 is the row inserted by db_ plus the row with n = 3 inserted by the other
    // connection.
    insert.Execute(); // the statement is usable again once the lock is gone
    EXPECT_EQ(CountRows(), 2);
}

TEST(SqliteDatabaseOpen, UnusableFilesAreReportedNotHidden)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    SqliteDatabase missingFolder;
    // The folders are not created on the way, so Open throws SQLITE_CANTOPEN and the object stays
    // closed.
    EXPECT_EQ(ErrorCodeOf([&] { missingFolder.Open(dir.filePath(QStringLiteral("no/such/folder.db"))); }),
        SQLITE_CANTOPEN);
    EXPECT_FALSE(missingFolder.IsOpen());

    const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are no database header; Open still succeeds, and the first query reports
    // SQLITE_NOTADB.
    file.write(QByteArray(4096, 'x'));
    file.close();
    SqliteDatabase damaged;
    damaged.Open(garbage); // sqlite reads the header lazily
    EXPECT_EQ(ErrorCodeOf([&] { damaged.Execute(QStringLiteral("select * from sqlite_master")); }), SQLITE_NOTADB);

    SqliteDatabase closed;
    // Preparing on a never-opened database is SQLITE_MISUSE.
    EXPECT_EQ(ErrorCodeOf([&] { closed.Prepare(QStringLiteral("select 1")); }), SQLITE_MISUSE);
}
