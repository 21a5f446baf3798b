/*
 * Gives each test a fresh PostgreSQL database on the test server. SetUp names it from the process
 * id and a counter, creates it through a short-lived connection to the maintenance database, loads
 * the POS schema on the admin connection, then moves into the temporary folder and points
 * MORVANE_REGISTRY at a file there. TearDown undoes these in reverse order and drops the database
 * with FORCE. The definition writers put ConnectionDefs.ini in whatever folder is current, so they
 * must run after SetUp has switched folders.
 */
#include "PosTestDatabase.h"

#include "TestPgServer.h"

#include "platform/PgConnectionManager.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace {

platform::PgConnectionParams ServerParams(const QString& database)
{
    // Host, port and user come from the PG environment variables; only the database name differs
    // between callers.
    platform::PgConnectionParams p;
    p.host = qEnvironmentVariable("PGHOST");
    p.port = qEnvironmentVariableIntValue("PGPORT");
    p.user = qEnvironmentVariable("PGUSER");
    p.database = database;
    return p;
}

// Statements with ';' between them, as the schema file holds them.
QStringList SplitStatements(const QString& script)
{
    QStringList out;
    QString current;
    // Lines whose trimmed text starts with -- are dropped whole; a statement ends at a line whose
    // trimmed text ends in ';', which is cut off. For example "CREATE TABLE t (", "a int", ");"
    // gives "CREATE TABLE t (\na int\n)". Text after the last ';' is never returned.
    for (const QString& line : script.split(u'\n')) {
        if (line.trimmed().startsWith(u"--"))
            continue;
        current += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            out << current.trimmed().chopped(1);
            current.clear();
        }
    }
    return out;
}

} // namespace

void PosDatabaseTest::SetUp()
{
    // GTEST_SKIP returns from SetUp before database_ is set, so TearDown then does nothing.
    if (const QString unavailable = testsupport::UseTestPgServer(); !unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    ASSERT_TRUE(dir_.isValid());

    // Static, so names differ between tests in one process, e.g. velumo_test_4242_0 then
    // velumo_test_4242_1; the pid keeps parallel processes apart.
    static std::atomic<int> counter{0};
    database_ = QStringLiteral("velumo_test_%1_%2").arg(getpid()).arg(counter++);
    // Clears a database of the same name if one was left behind.
    Execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database_));
    // template0 with an explicit UTF8 encoding, so nothing is inherited from template1.
    Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(database_));

    admin_ = std::make_unique<platform::PgConnection>();
    admin_->Open(OwnParams());
    QFile schema(QStringLiteral(TEST_SOURCE_DIR "/tests/gateway_bridge/fixtures/pos_schema.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    for (const QString& statement : SplitStatements(QString::fromUtf8(schema.readAll())))
        admin_->Exec(statement);

    // Saved only after the database exists; if an assert fails before this point, previousDir_
    // stays empty and TearDown leaves the folder alone.
    previousDir_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    // Presence is kept apart from the value, so TearDown can unset a variable that was absent
    // rather than leave it set to empty.
    hadRegistry_ = qEnvironmentVariableIsSet("MORVANE_REGISTRY");
    previousRegistry_ = qgetenv("MORVANE_REGISTRY");
    qputenv("MORVANE_REGISTRY", dir_.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    // The manager is shared by the process; start every test from a clean one.
    platform::PgConnectionManager::Instance().Close();
}

void PosDatabaseTest::TearDown()
{
    // Nothing to undo when SetUp stopped before naming a database.
    if (database_.isEmpty())
        return;
    // The shared manager is closed so none of its connections carries into the next test.
    platform::PgConnectionManager::Instance().Close();
    if (!previousDir_.isEmpty())
        QDir::setCurrent(previousDir_);
    if (hadRegistry_)
        qputenv("MORVANE_REGISTRY", previousRegistry_);
    else
        qunsetenv("MORVANE_REGISTRY");
    // The admin connection is closed before the drop; WITH (FORCE) ends any session still open on
    // the database.
    admin_.reset();
    Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database_));
}

void PosDatabaseTest::Execute(const QString& sql)
{
    // A new connection to postgres per statement, since a database cannot be created or dropped
    // from a connection to itself.
    platform::PgConnection c;
    c.Open(ServerParams(QStringLiteral("postgres")));
    c.Exec(sql);
}

platform::PgConnectionParams PosDatabaseTest::OwnParams() const
{
    return ServerParams(database_);
}

QString PosDatabaseTest::Scalar(const QString& sql)
{
    const platform::PgResult r = admin_->Exec(sql);
    // Reads only the first column of the first row; no rows give an empty string.
    return r.RowCount() > 0 ? r.Value(0, 0) : QString();
}

void PosDatabaseTest::WriteDefinitions(const QString& section, const QString& server, int port,
                                       const QString& database)
{
    QFile f(QDir::current().filePath(QStringLiteral("ConnectionDefs.ini")));
    // Truncate replaces earlier contents, so the file holds only the one section written here.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&f);
    out << "[" << section << "]\n"
        << "Server=" << server << "\n"
        << "Port=" << port << "\n"
        << "Database=" << database << "\n"
        << "User_Name=" << qEnvironmentVariable("PGUSER") << "\n";
}

void PosDatabaseTest::WriteOwnDefinition(const QString& section)
{
    WriteDefinitions(section, qEnvironmentVariable("PGHOST"), qEnvironmentVariableIntValue("PGPORT"), database_);
}

void PosDatabaseTest::WriteDeadDefinition(const QString& section)
{
    WriteDefinitions(section, QStringLiteral("127.0.0.1"), ClosedPort(), database_);
}

void PosDatabaseTest::UseNumericLayout()
{
    // Columns are changed in place; USING casts the existing paykubun text values to smallint.
    admin_->Exec(QStringLiteral("ALTER TABLE settlement ALTER COLUMN paykubun TYPE smallint USING paykubun::smallint, "
                                "ALTER COLUMN settlekubun TYPE smallint, ALTER COLUMN cancel_slipno TYPE numeric(4), "
                                "ALTER COLUMN slipno TYPE numeric(4)"));
}

int PosDatabaseTest::ClosedPort()
{
    // A port the kernel just handed out and that nobody listens on any more.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes bind take a free port from the kernel; the socket never listens and is closed,
    // so the port stays free and unanswered.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // Fallback used when socket, bind or getsockname fails.
    int port = 1;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}
