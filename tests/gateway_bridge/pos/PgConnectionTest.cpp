/*
 * Exercises platform::PgConnection directly against the test database. Text bound through $n
 * parameters is stored unchanged and never becomes SQL, and one Exec runs only one statement.
 * Errors carry SQLSTATE and the statement, commit refuses to pass off a failed or dropped
 * transaction, and result columns are found by name ignoring case. Each test opens its own
 * connection with OwnParams and checks outcomes through the fixture's separate Scalar and Admin
 * connections.
 */
#include "fixtures/PosTestDatabase.h"

#include "platform/PgConnection.h"

using platform::PgConnection;
using platform::PgError;
using platform::PgParam;
using platform::PgType;

using PgConnectionTest = PosDatabaseTest;

TEST_F(PgConnectionTest, BoundTextsAreStoredAsTypedAndNeverChangeTheStatement)
{
    PgConnection db;
    db.Open(OwnParams());
    // Quotes, an injection attempt, JSON with escapes, mixed-width Japanese with a $1 and a :STR_
    // marker, and an empty QString.
    const QStringList texts = {
        QStringLiteral("O'Brien"),
        QStringLiteral("'); DROP TABLE qrmst; --"),
        QStringLiteral(R"({"statusCode":"0","statusMessage":"it's \"ok\"\\n"})"),
        QStringLiteral("Touch’n GO (ﾃﾞﾓ) 決済 $1 :STR_x"),
        QString(),
    };
    for (const QString& text : texts) {
        const platform::PgResult inserted =
            db.Exec(QStringLiteral("INSERT INTO settlement (terminalid) VALUES ($1) RETURNING id"),
                    {PgParam::Of(PgType::Text, text)});
        ASSERT_EQ(inserted.RowCount(), 1);
        const platform::PgResult back = db.Exec(QStringLiteral("SELECT terminalid FROM settlement WHERE id = $1"),
                                                {PgParam::Of(PgType::Int8, inserted.Value(0, 0))});
        ASSERT_EQ(back.RowCount(), 1) << text.toStdString();
        EXPECT_EQ(back.Value(0, 0), text);
        EXPECT_FALSE(back.IsNull(0, 0)) << "an empty text is not NULL";
    }
    // qrmst still exists, so the DROP text stayed data.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT to_regclass('qrmst') IS NOT NULL")), "t");
}

TEST_F(PgConnectionTest, RefusesASecondStatementInOneCall)
{
    PgConnection db;
    db.Open(OwnParams());
    // Two statements in one Exec raise instead of running the first, and qrmst survives.
    EXPECT_THROW(db.Exec(QStringLiteral("SELECT 1; DROP TABLE qrmst")), PgError);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT to_regclass('qrmst') IS NOT NULL")), "t");
}

TEST_F(PgConnectionTest, StatementErrorCarriesStateAndText)
{
    PgConnection db;
    db.Open(OwnParams());
    const QString sql = QStringLiteral("SELECT nothing FROM nowhere");
    try {
        db.Exec(sql);
        FAIL() << "no error";
    } catch (const PgError& e) {
        EXPECT_EQ(e.SqlState(), "42P01");
        EXPECT_EQ(e.Sql(), sql);
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

TEST_F(PgConnectionTest, CommitOfAFailedTransactionRaisesAndKeepsNothing)
{
    PgConnection db;
    db.Open(OwnParams());
    db.StartTransaction();
    db.Exec(QStringLiteral("INSERT INTO qrmst (決済連動区分) VALUES (7)"));
    EXPECT_THROW(db.Exec(QStringLiteral("INSERT INTO qrmst (決済連動区分) VALUES ('x')")), PgError);
    // The server answers COMMIT in a failed transaction with a rollback.
    EXPECT_THROW(db.Commit(), PgError);
    EXPECT_FALSE(db.InTransaction());
    // Even the valid first insert is gone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM qrmst")), "0");
}

TEST_F(PgConnectionTest, CommitAfterTheServerDroppedTheConnectionRaises)
{
    PgConnection db;
    db.Open(OwnParams());
    db.StartTransaction();
    db.Exec(QStringLiteral("INSERT INTO qrmst (決済連動区分) VALUES (7)"));
    const QString pid = db.Exec(QStringLiteral("SELECT pg_backend_pid()")).Value(0, 0);
    // Ends this connection's backend from the admin connection, using the pid it reported.
    Admin().Exec(QStringLiteral("SELECT pg_terminate_backend($1::integer)"), {PgParam::Of(PgType::Int8, pid)});
    // Whether libpq notices on the next statement or at COMMIT, it must not pass as committed.
    EXPECT_THROW(
        {
            db.Exec(QStringLiteral("SELECT 1"));
            db.Commit();
        },
        PgError);
    // A second Commit still raises instead of reporting success.
    EXPECT_THROW(db.Commit(), PgError) << "still no commit on a second try";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM qrmst")), "0");
}

TEST_F(PgConnectionTest, CommitAndRollbackWithoutATransactionDoNothing)
{
    PgConnection db;
    db.Open(OwnParams());
    // Outside a transaction both calls do nothing, and a later statement commits on its own.
    EXPECT_NO_THROW(db.Commit());
    EXPECT_NO_THROW(db.Rollback());
    db.Exec(QStringLiteral("INSERT INTO qrmst (決済連動区分) VALUES (7)"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM qrmst")), "1");
}

TEST_F(PgConnectionTest, OpenFailsOnAClosedPortAndOnAMissingDatabase)
{
    PgConnection db;
    platform::PgConnectionParams dead = OwnParams();
    dead.host = QStringLiteral("127.0.0.1");
    // ClosedPort gives a port that nothing listens on, so Open raises and IsOpen stays false.
    dead.port = ClosedPort();
    EXPECT_THROW(db.Open(dead), PgError);
    EXPECT_FALSE(db.IsOpen());

    platform::PgConnectionParams missing = OwnParams();
    missing.database = QStringLiteral("no_such_database");
    EXPECT_THROW(db.Open(missing), PgError);
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(PgConnectionTest, ColumnsAreFoundByNameWithoutRegardToCase)
{
    PgConnection db;
    db.Open(OwnParams());
    const platform::PgResult r =
        db.Exec(QStringLiteral("SELECT 8 AS cnt, NULL::integer AS クレジット, DATE '2024-05-01' AS slipdate"));
    // CNT finds the cnt alias; an unknown name gives -1 instead of throwing.
    EXPECT_EQ(r.ColumnIndex("CNT"), 0);
    EXPECT_EQ(r.ColumnIndex("クレジット"), 1);
    EXPECT_EQ(r.ColumnIndex("missing"), -1);
    EXPECT_TRUE(r.IsNull(0, 1));
    // Dates come back as the server's ISO text.
    EXPECT_EQ(r.Value(0, 2), "2024-05-01");
}
