/*
 * Exercises DBUtil against a live test database from the PosDatabaseTest fixture. It covers how
 * the definition name is chosen from the registry's install folder and its Mvpos.ini, and how
 * Connect, SelectRow and Disconnect treat the one transaction each object holds. It also covers
 * how prefixed :markers bind ParamValues. Most tests write a definition with WriteOwnDefinition,
 * connect, and then check rows through the fixture's Scalar and Admin helpers, which see only
 * committed data. ConnectWithPendingRow leaves an uncommitted qrmst row that later steps expect to
 * see committed or rolled back.
 */
#include "pos/DBUtil.h"

#include "fixtures/PosTestDatabase.h"

#include "platform/Registry.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::PgError;

namespace {

// Truncates so that each call replaces the whole ini. Because ASSERT_TRUE in a void helper only
// returns from the helper, a failed open marks the test fatal but does not stop the caller.
void WriteFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

class DBUtilTest : public PosDatabaseTest {
protected:
    // Counts through the fixture's Scalar, outside the DBUtil connection, so rows still pending in
    // a DBUtil transaction are not counted. The table name is pasted into the SQL and must come
    // from the test itself.
    int Rows(const QString& table) { return Scalar("SELECT count(*) FROM " + table).toInt(); }

    // Writes INSTALLDIR as a string value, the form ReadDbIniName reads; an integer value under
    // the same name is ignored, as the first test shows.
    void SetInstallDir(const QString& folder)
    {
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("SOFTWARE\\MORVANE\\MVPOS"), true));
        reg.WriteString(QStringLiteral("INSTALLDIR"), folder);
    }

    // Connect and leave one uncommitted row in qrmst.
    void ConnectWithPendingRow(DBUtil& db)
    {
        // Takes the committed count first so that the check below proves the insert exists only
        // inside DBUtil's open transaction.
        const int before = Rows("qrmst");
        ASSERT_TRUE(db.Connect(true, QString(), QString()));
        db.ParamValues = {QStringLiteral("7")};
        // RETURNING gives SelectRow a row to report; :INT_kind takes the first ParamValues entry,
        // here 7.
        ASSERT_TRUE(db.SelectRow(QStringLiteral("INSERT INTO qrmst (決済連動区分) VALUES (:INT_kind) RETURNING 決済連動区分")));
        // Cleared because a leftover value meeting a later marker would count against it, and a
        // count mismatch rolls back and disconnects.
        db.ParamValues.clear();
        ASSERT_EQ(Rows("qrmst"), before) << "not committed yet";
    }
};

// --- Which definition: Mvpos.ini in the POS install folder -------------------

TEST_F(DBUtilTest, DefinitionNameComesFromMvposIniInTheInstallFolder)
{
    const QString posDir = dir_.filePath(QStringLiteral("pos"));
    ASSERT_TRUE(QDir().mkpath(posDir));

    // No registry store at all.
    EXPECT_EQ(DBUtilBase::ReadDbIniName(), "MVPOS");

    // Install folder without Mvpos.ini, then with one, then with one lacking the key.
    SetInstallDir(posDir);
    // INSTALLDIR is set but the folder has no Mvpos.ini yet, so the default name still comes back.
    EXPECT_EQ(DBUtilBase::ReadDbIniName(), "MVPOS");
    // Section and key match without regard to case: [system]/dbini is read just like
    // [SYSTEM]/DBINI.
    WriteFile(posDir + "/Mvpos.ini", "[system]\ndbini=SHOP2\n");
    EXPECT_EQ(DBUtilBase::ReadDbIniName(), "SHOP2");
    // The section is present without a DBINI key, so the name falls back to MVPOS.
    WriteFile(posDir + "/Mvpos.ini", "[SYSTEM]\nOTHER=SHOP2\n");
    EXPECT_EQ(DBUtilBase::ReadDbIniName(), "MVPOS");

    // INSTALLDIR of the wrong type is unreadable.
    WriteFile(posDir + "/Mvpos.ini", "[SYSTEM]\nDBINI=SHOP2\n");
    {
        platform::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("SOFTWARE\\MORVANE\\MVPOS"), true));
        // Replaces INSTALLDIR with an integer; although Mvpos.ini still names SHOP2, ReadDbIniName
        // falls back to the default.
        reg.WriteInteger(QStringLiteral("INSTALLDIR"), 5);
    }
    EXPECT_EQ(DBUtilBase::ReadDbIniName(), "MVPOS");
}

TEST_F(DBUtilTest, ConnectsThroughTheDefinitionMvposIniNames)
{
    const QString posDir = dir_.filePath(QStringLiteral("pos"));
    ASSERT_TRUE(QDir().mkpath(posDir));
    SetInstallDir(posDir);
    WriteFile(posDir + "/Mvpos.ini", "[SYSTEM]\nDBINI=SHOP2\n");
    WriteOwnDefinition(QStringLiteral("SHOP2"));

    DBUtil db(nullptr, QString(), QString());
    // The name is resolved when the object is built, before any Connect.
    EXPECT_EQ(db.DefinitionName(), "SHOP2");
    EXPECT_TRUE(db.Connect(true, QString(), QString()));
    db.Disconnect();

    DBUtil other(nullptr, QString(), QString());
    // The file holds only a SHOP2 definition, so an explicit MVPOS fails, which shows the argument
    // takes precedence over Mvpos.ini.
    EXPECT_FALSE(other.Connect(true, QStringLiteral("MVPOS"), QString())) << "a name given overrides Mvpos.ini";
}

TEST_F(DBUtilTest, DefinitionsFileNamedByTheCallerWins)
{
    WriteOwnDefinition();
    const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere.ini"));
    // Moves the definitions out of the working directory, where a DBUtil given no file name looks
    // for ConnectionDefs.ini.
    ASSERT_TRUE(QFile::rename(QStringLiteral("ConnectionDefs.ini"), elsewhere));

    DBUtil fromCurrentDir(nullptr, QString(), QString());
    EXPECT_FALSE(fromCurrentDir.Connect(true, QString(), QString()));
    // The third constructor argument names the definitions file to read.
    DBUtil named(nullptr, QString(), elsewhere);
    EXPECT_TRUE(named.Connect(true, QString(), QString()));
}

// --- Connect ------------------------------------------------------------------

TEST_F(DBUtilTest, ConnectFailsQuietlyWithoutAUsableDefinition)
{
    // With no definitions file at all, Connect reports false instead of throwing.
    DBUtil noFile(nullptr, QString(), QString());
    EXPECT_FALSE(noFile.Connect(true, QString(), QString()));
    EXPECT_FALSE(noFile.Connected());

    // The file's only definition, OTHER, does not match the name this setup resolves to.
    WriteOwnDefinition(QStringLiteral("OTHER"));
    DBUtil unknownName(nullptr, QString(), QString());
    EXPECT_FALSE(unknownName.Connect(true, QString(), QString()));

    // Closes the process-wide PgConnectionManager before writing the dead definition, so the next
    // Connect starts from the new file rather than from earlier state.
    platform::PgConnectionManager::Instance().Close();
    WriteDeadDefinition();
    DBUtil deadServer(nullptr, QString(), QString());
    EXPECT_FALSE(deadServer.Connect(true, QString(), QString()));
    EXPECT_FALSE(deadServer.Connected());
    // The users go on regardless; the statement then raises.
    EXPECT_THROW(deadServer.SelectRow(QStringLiteral("SELECT 1 AS one")), PgError);
}

TEST_F(DBUtilTest, SecondConnectKeepsTheFirstConnectionAndTransaction)
{
    WriteOwnDefinition();
    DBUtil db(nullptr, QString(), QString());
    ConnectWithPendingRow(db);
    // A second Connect on a connected object returns false but leaves the object connected.
    EXPECT_FALSE(db.Connect(true, QString(), QString()));
    EXPECT_TRUE(db.Connected());
    // The rollback removes the pending insert, so Disconnect's commit keeps nothing; a count of 0
    // shows the first transaction was never replaced.
    db.Rollback();
    db.Disconnect();
    EXPECT_EQ(Rows("qrmst"), 0) << "the rollback reached the first transaction";
}

// --- SelectRow ---------------------------------------------------------------

TEST_F(DBUtilTest, SelectRowReportsRowsAndReadsThemByName)
{
    WriteOwnDefinition();
    // Column order is card text, 決済連動区分, 使用フラグ, 表示順, so the rows are A (kind 7, flag 1, order 2),
    // B (kind 11, flag 3, order 1) and C (kind 4, flag 0, order 3).
    Admin().Exec(QStringLiteral("INSERT INTO qrmst VALUES ('A', 7, 1, 2), ('B', 11, 3, 1), ('C', 4, 0, 3)"));
    DBUtil db(nullptr, QString(), QString());
    ASSERT_TRUE(db.Connect(true, QString(), QString()));
    db.ClearSql();

    // A query matching nothing still returns true. HasRows is then false and GetResultSet gives
    // nullptr, so callers test HasRows before reading.
    EXPECT_TRUE(db.SelectRow(QStringLiteral("SELECT * FROM qrmst WHERE 使用フラグ = 99")));
    EXPECT_FALSE(db.HasRows());
    EXPECT_EQ(db.GetResultSet(), nullptr);

    // Flags 1 or 3 keep B and A; ordered by 表示順 that gives kinds 11 then 7, and Count Over() is 2
    // on each row.
    ASSERT_TRUE(db.SelectRow(QStringLiteral(
        "SELECT 決済連動区分, 表示順, Count(カード内容) Over() As Cnt FROM qrmst "
        "where 使用フラグ = 1 or 使用フラグ = 3 ORDER BY 表示順")));
    ASSERT_TRUE(db.HasRows());
    DBQuery* rows = db.GetResultSet();
    ASSERT_NE(rows, nullptr);
    QList<int> kinds;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        kinds << rows->FieldByName(QStringLiteral("決済連動区分")).AsInteger();
        // The alias Cnt is found as cnt, because field lookup ignores case.
        EXPECT_EQ(rows->FieldByName(QStringLiteral("cnt")).AsInteger(), 2);
    }
    EXPECT_EQ(kinds, (QList<int>{11, 7}));
    // An unknown column raises DBDataError instead of returning an empty field.
    EXPECT_THROW(rows->FieldByName(QStringLiteral("nope")), DBDataError);

    // An INSERT with RETURNING also goes through SelectRow, and its id is read straight from
    // db.Query.
    ASSERT_TRUE(db.SelectRow(QStringLiteral(
        "INSERT INTO settlement (settledate, settletime, terminalid, settlekubun, reserve) "
        "VALUES (now(), now(), 'Univa非連動', 1, 'no coordination') RETURNING id")));
    ASSERT_TRUE(db.HasRows());
    const int id = db.Query.FieldByName(QStringLiteral("id")).AsInteger();
    EXPECT_GT(id, 0);
    // The settlement row becomes visible to Scalar only once Disconnect commits it.
    db.Disconnect();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT terminalid FROM settlement WHERE id = %1").arg(id)), "Univa非連動");
}

TEST_F(DBUtilTest, NullAndDatesReadAsTheLookupsExpect)
{
    WriteOwnDefinition();
    DBUtil db(nullptr, QString(), QString());
    ASSERT_TRUE(db.Connect(true, QString(), QString()));
    ASSERT_TRUE(db.SelectRow(QStringLiteral(
        "SELECT NULL::integer AS クレジット, DATE '2024-02-29' AS slipdate, 'x' AS word, "
        "TIMESTAMP '2024-02-29 23:59:58.5' AS stamp")));
    const DBField credit = db.Query.FieldByName(QStringLiteral("クレジット"));
    // A NULL integer reports IsNull and still reads as 0 through AsInteger.
    EXPECT_TRUE(credit.IsNull());
    EXPECT_EQ(credit.AsInteger(), 0);
    EXPECT_EQ(db.Query.FieldByName(QStringLiteral("slipdate")).AsDate(), QDate(2024, 2, 29));
    // Fractional seconds survive: .5 becomes 500 ms.
    EXPECT_EQ(db.Query.FieldByName(QStringLiteral("stamp")).AsDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 500)));
    // Text that is neither a number nor a timestamp raises DBDataError instead of yielding a
    // default.
    EXPECT_THROW(db.Query.FieldByName(QStringLiteral("word")).AsInteger(), DBDataError);
    EXPECT_THROW(db.Query.FieldByName(QStringLiteral("word")).AsDateTime(), DBDataError);
}

// Every prefix binds its own type; the NULL sentinel gives a NULL of that type.
TEST_F(DBUtilTest, ParameterPrefixesBindTypedValuesAndTypedNulls)
{
    WriteOwnDefinition();
    struct Case {
        const char* name;
        const char* value;
        const char* type;
        const char* text; // as the server writes it back; nullptr for NULL
    };
    // Prefixes ignore case (int_a). INT takes values beyond 32 bits and trims spaces. BOOL reads
    // True and false, 0 as false and any other number such as 2 as true. DATE and TIME accept
    // single-digit parts like 2024/5/1 and 9:05:03. An empty STR stays an empty text, not NULL.
    const Case cases[] = {
        {"INT_a", "-42", "bigint", "-42"},
        {"int_a", " 9000000000 ", "bigint", "9000000000"},
        {"NUM_a", "1234.50", "numeric", "1234.50"},
        {"STR_a", "it's", "text", "it's"},
        {"STR_a", "", "text", ""},
        {"BOOL_a", "True", "boolean", "t"},
        {"BOOL_a", "false", "boolean", "f"},
        {"BOOL_a", "0", "boolean", "f"},
        {"BOOL_a", "2", "boolean", "t"},
        {"DATE_a", "2024/5/1", "date", "2024-05-01"},
        {"TIME_a", "9:05:03", "time without time zone", "09:05:03"},
        {"TIMESTAMP_a", "2024/05/01 13:45:00", "timestamp without time zone", "2024-05-01 13:45:00"},
        {"INT_a", kDbNullValue, "bigint", nullptr},
        {"DATE_a", kDbNullValue, "date", nullptr},
        {"STR_a", kDbNullValue, "text", nullptr},
        {"TIMESTAMP_a", kDbNullValue, "timestamp without time zone", nullptr},
    };
    DBUtil db(nullptr, QString(), QString());
    ASSERT_TRUE(db.Connect(true, QString(), QString()));
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // One value serves both occurrences of the marker, so a repeated name binds the same
        // parameter rather than counting as a mismatch.
        db.ParamValues = {QString::fromUtf8(c.value)};
        ASSERT_TRUE(db.SelectRow("SELECT :" + name + " AS v, pg_typeof(:" + name + ")::text AS t"))
            << c.name << " " << c.value;
        EXPECT_EQ(db.Query.FieldByName("t").AsString(), c.type) << c.name << " " << c.value;
        const DBField v = db.Query.FieldByName("v");
        // Only the NULL sentinel gives NULL; every other case must read back as its text.
        EXPECT_EQ(v.IsNull(), c.text == nullptr) << c.name << " " << c.value;
        if (c.text) {
            EXPECT_EQ(v.AsString(), QString::fromUtf8(c.text)) << c.name << " " << c.value;
        }
    }
}

// A value the statement would carry as a quoted literal goes untyped: the
// server reads it as the column's type, so a numeric column takes it as a
// text one does. A typed text value is refused by a numeric column.
TEST_F(DBUtilTest, LiteralValuesTakeTheColumnsType)
{
    WriteOwnDefinition();
    // Four column types, so one untyped value of each kind meets a different column type.
    Admin().Exec(QStringLiteral("CREATE TABLE kinds (s smallint, n numeric(6, 2), x text, d date)"));
    DBUtil db(nullptr, QString(), QString());
    ASSERT_TRUE(db.Connect(true, QString(), QString()));
    // Bound in marker order: 14 into smallint s, 12.5 into numeric(6,2), which reads back as
    // 12.50, it's into text, and an ISO date into d.
    db.ParamValues = {QStringLiteral("14"), QStringLiteral("12.5"), QStringLiteral("it's"), QStringLiteral("2024-05-01")};
    ASSERT_TRUE(db.SelectRow(QStringLiteral("INSERT INTO kinds VALUES (:LIT_s, :LIT_n, :LIT_x, :LIT_d) "
                                            "RETURNING s, n, x, d, pg_typeof(s)::text AS t")));
    EXPECT_EQ(db.Query.FieldByName("s").AsString(), "14");
    EXPECT_EQ(db.Query.FieldByName("n").AsString(), "12.50");
    EXPECT_EQ(db.Query.FieldByName("x").AsString(), "it's");
    EXPECT_EQ(db.Query.FieldByName("d").AsString(), "2024-05-01");
    // Under LIT_ the sentinel is a NULL, so s = NULL matches nothing. The only row has s = 14, so
    // the count is 0.
    db.ParamValues = {QString::fromLatin1(kDbNullValue)};
    ASSERT_TRUE(db.SelectRow(QStringLiteral("SELECT count(*) AS c FROM kinds WHERE s = :LIT_s OR s IS NULL")));
    EXPECT_EQ(db.Query.FieldByName("c").AsString(), "0");
    db.ParamValues = {QStringLiteral("14")};
    ASSERT_TRUE(db.SelectRow(QStringLiteral("SELECT count(*) AS c FROM kinds WHERE s = :LIT_s")));
    EXPECT_EQ(db.Query.FieldByName("c").AsString(), "1");
    db.Disconnect();

    // A new object keeps the refused insert away from the connection used above.
    DBUtil typed(nullptr, QString(), QString());
    ASSERT_TRUE(typed.Connect(true, QString(), QString()));
    typed.ParamValues = {QStringLiteral("14")};
    // STR_ binds a text-typed value, which smallint s refuses, so the server error arrives as
    // PgError.
    EXPECT_THROW(typed.SelectRow(QStringLiteral("INSERT INTO kinds (s) VALUES (:STR_s)")), platform::PgError);
}

TEST_F(DBUtilTest, ValueThatDoesNotConvertRaisesWithoutRollback)
{
    WriteOwnDefinition();
    // Each value fails its prefix's conversion: letters in an INT, a comma decimal, yes as BOOL,
    // month 13, hour 25 and a word as TIMESTAMP. Each raises DBDataError, not PgError.
    const char* bad[][2] = {{"INT_a", "12x"}, {"NUM_a", "1,5"}, {"BOOL_a", "yes"},
                            {"DATE_a", "2024-13-01"}, {"TIME_a", "25:00:00"}, {"TIMESTAMP_a", "tomorrow"}};
    DBUtil db(nullptr, QString(), QString());
    ConnectWithPendingRow(db);
    for (const auto& [name, value] : bad) {
        db.ParamValues = {QString::fromLatin1(value)};
        EXPECT_THROW(db.SelectRow(QStringLiteral("SELECT :%1 AS v").arg(QString::fromLatin1(name))), DBDataError)
            << name << " " << value;
        EXPECT_TRUE(db.Connected());
    }
    db.Disconnect();
    // Disconnect commits the row left pending, so a count of 1 shows none of the failures rolled
    // back.
    EXPECT_EQ(Rows("qrmst"), 1) << "the transaction survived and was committed";
}

// Statement errors, wrong parameter counts and unknown prefixes all roll back
// the whole transaction, close the connection, and still reach the caller.
TEST_F(DBUtilTest, DatabaseErrorsRollBackDisconnectAndRaise)
{
    WriteOwnDefinition();
    // code is the expected ErrorCode: 999 for a marker/value count mismatch and 0 for the rest.
    struct Case {
        const char* sql;
        QStringList values;
        int code;
        const char* message; // nullptr: the server's own
    };
    // Cases cover a server error, too few values (none for one marker, one for two), and markers
    // without a known prefix (none at all, or MONEY_).
    const Case cases[] = {
        {"INSERT INTO no_such_table VALUES (1)", {}, 0, nullptr},
        {"SELECT 1 WHERE 1 = :INT_a", {}, 999, "プリペアードのパラメータ数に相違があります"},
        {"SELECT :INT_a, :INT_b", {"1"}, 999, "プリペアードのパラメータ数に相違があります"},
        {"SELECT :amount", {"1"}, 0, "型指定のPrefixがありません"},
        {"SELECT :MONEY_amount", {"1"}, 0, "型指定のPrefixがありません"},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, because every failure leaves the previous object
        // disconnected.
        DBUtil db(nullptr, QString(), QString());
        ConnectWithPendingRow(db);
        db.ParamValues = c.values;
        try {
            db.SelectRow(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const PgError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << c.sql;
            if (c.message) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.sql;
            }
        }
        EXPECT_FALSE(db.Connected()) << c.sql;
        // Disconnect on an object the error already closed must not throw.
        db.Disconnect();
        EXPECT_EQ(Rows("qrmst"), 0) << c.sql << ": the pending row was rolled back";
    }
}

TEST_F(DBUtilTest, StatementWithoutMarkersIgnoresLeftoverValues)
{
    WriteOwnDefinition();
    DBUtil db(nullptr, QString(), QString());
    ASSERT_TRUE(db.Connect(true, QString(), QString()));
    // A value with no marker to take it does not count as a mismatch.
    db.ParamValues = {QStringLiteral("1")};
    EXPECT_TRUE(db.SelectRow(QStringLiteral("SELECT 1 AS one")));
    EXPECT_TRUE(db.HasRows());
}

// --- Ending the task ------------------------------------------------------------

TEST_F(DBUtilTest, DisconnectAndDestructionCommit)
{
    WriteOwnDefinition();
    {
        DBUtil db(nullptr, QString(), QString());
        ConnectWithPendingRow(db);
        // Disconnect commits the pending row.
        db.Disconnect();
        EXPECT_FALSE(db.Connected());
        EXPECT_EQ(Rows("qrmst"), 1);
    }
    {
        DBUtil db(nullptr, QString(), QString());
        // Leaving the scope destroys the object, which commits just as Disconnect does, for two
        // rows in all.
        ConnectWithPendingRow(db);
    }
    EXPECT_EQ(Rows("qrmst"), 2);
}

TEST_F(DBUtilTest, CommitErrorRaisesAndKeepsTheObjectConnected)
{
    WriteOwnDefinition();
    // A deferred unique constraint lets the second 7 insert succeed and fails only at COMMIT.
    Admin().Exec(QStringLiteral(
        "ALTER TABLE qrmst ADD CONSTRAINT one_kind UNIQUE (決済連動区分) DEFERRABLE INITIALLY DEFERRED"));
    auto db = std::make_unique<DBUtil>(nullptr, QString(), QString());
    ConnectWithPendingRow(*db);
    db->ParamValues = {QStringLiteral("7")};
    ASSERT_TRUE(db->SelectRow(QStringLiteral("INSERT INTO qrmst (決済連動区分) VALUES (:INT_kind)")));
    // The commit inside Disconnect raises, and the object still reports itself connected.
    EXPECT_THROW(db->Disconnect(), PgError);
    EXPECT_TRUE(db->Connected());
    // Destruction must not raise even after the failed commit, and neither row survives.
    EXPECT_NO_THROW(db.reset()) << "destruction never raises";
    EXPECT_EQ(Rows("qrmst"), 0);
}

TEST_F(DBUtilTest, StatementErrorsGoToTheAppendLogWhenOneWasNamed)
{
    WriteOwnDefinition();
    const QString logPath = dir_.filePath(QStringLiteral("db.log"));
    {
        // The second constructor argument names the append log.
        DBUtil db(nullptr, logPath, QString());
        ASSERT_TRUE(db.Connect(true, QString(), QString()));
        db.ParamValues = {QStringLiteral("abc")};
        EXPECT_THROW(db.SelectRow(QStringLiteral("SELECT :STR_a FROM no_such_table")), PgError);
        // The PgError disconnected the object, so it connects again for the next statement.
        ASSERT_TRUE(db.Connect(true, QString(), QString()));
        db.ParamValues = {QStringLiteral("x")};
        EXPECT_THROW(db.SelectRow(QStringLiteral("SELECT :INT_a")), DBDataError) << "not logged";
    }
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is CP932 text with CRLF line ends. The one logged error gives five lines: a heading,
    // the server message, the SQL, the SQLSTATE and a rule of 100 asterisks.
    const QStringList lines = platform::Text::FromCp932(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    // Every line carries [ERR] and the running program's base name with a colon, here the test
    // binary's, found through /proc/self/exe.
    const QString head = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).completeBaseName() + u':';
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(QStringLiteral(" [ERR] ") + head)) << line.toStdString();
    }
    EXPECT_TRUE(lines[0].endsWith(head + QStringLiteral("DBエラー SelectRow()")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("no_such_table")));
    EXPECT_TRUE(lines[2].endsWith(head + QStringLiteral("SELECT :STR_a FROM no_such_table")));
    EXPECT_TRUE(lines[3].endsWith(head + QStringLiteral("42P01")));
    EXPECT_TRUE(lines[4].endsWith(head + QString(100, u'*')));
}
