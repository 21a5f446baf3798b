// One connection to a PostgreSQL server through libpq.
//
// Values never travel inside statement text: every statement goes through
// PQexecParams with its values bound, so a quote in a staff name or a gateway
// reply is stored as typed and cannot change the statement. The extended
// protocol also refuses more than one statement per call.
//
// Failures of the server, the connection or a statement raise PgError.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

// A failure reported by the database layer: connection, statement or
// transaction. ErrorCode() is our own code for errors raised before the
// server is asked (0 when the server or libpq raised it).
class PgError : public std::runtime_error {
public:
    explicit PgError(const QString& message, int errorCode = 0, const QString& sqlState = {},
                     const QString& sql = {});

    const QString& Message() const { return message_; }
    int ErrorCode() const { return errorCode_; }
    const QString& SqlState() const { return sqlState_; } // five-character SQLSTATE, or empty
    const QString& Sql() const { return sql_; }           // the statement that failed, or empty

private:
    QString message_;
    int errorCode_;
    QString sqlState_;
    QString sql_;
};

struct PgConnectionParams {
    QString host;     // host name, IP address, or an absolute socket folder; empty: libpq's default
    int port = 0;     // 0: libpq's default
    QString database; // empty: libpq's default
    QString user;     // empty: libpq's default
    // Empty: libpq looks in the standard password file (PGPASSFILE or
    // ~/.pgpass), so a site need not keep the password in a readable ini file.
    QString password;
    // An unreachable server must not freeze the caller's dialog. libpq waits
    // at least 2 seconds per address, whatever is asked.
    int connectTimeoutSeconds = 5;
};

// Type of a bound value; the server parses the value text in that type.
// Untyped leaves the type to the server, which takes it from where the value
// goes (the column of an insert, the other side of a comparison), exactly as
// it does for a quoted literal.
enum class PgType { Int8, Numeric, Text, Bool, Date, Time, Timestamp, Untyped };

struct PgParam {
    PgType type = PgType::Text;
    std::optional<QString> value; // no value: SQL NULL of that type

    static PgParam Null(PgType type) { return PgParam{type, std::nullopt}; }
    static PgParam Of(PgType type, const QString& text) { return PgParam{type, text}; }
};

// The rows of one statement, as texts. Values of date and time columns are in
// ISO form (the connection asks for DateStyle ISO).
class PgResult {
public:
    PgResult();
    ~PgResult();
    PgResult(PgResult&&) noexcept;
    PgResult& operator=(PgResult&&) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int RowCount() const;
    int ColumnCount() const;
    QString ColumnName(int column) const;
    // Column by name, compared without regard to case; -1 when absent.
    int ColumnIndex(const QString& name) const;
    bool IsNull(int row, int column) const;
    QString Value(int row, int column) const; // empty for NULL
    QString CommandTag() const;               // "INSERT 0 1", "SELECT 3", ...

private:
    friend class PgConnection;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

class PgConnection {
public:
    PgConnection();
    ~PgConnection(); // closes; an open transaction is rolled back by the server
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Raises PgError when the server cannot be reached or refuses the login.
    // An open connection is closed first.
    void Open(const PgConnectionParams& params);
    void Close() noexcept;
    bool IsOpen() const;

    // BEGIN with isolation level read committed, whatever the server's default.
    void StartTransaction();
    // Raises PgError when the server did not commit: a transaction that had
    // already failed is rolled back by COMMIT, and that must not pass as done.
    // Without an open transaction: nothing.
    void Commit();
    // Without an open transaction: nothing.
    void Rollback();
    bool InTransaction() const;

    // One statement with $1..$n placeholders and their values.
    PgResult Exec(const QString& sql, const std::vector<PgParam>& params = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace platform
