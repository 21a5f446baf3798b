/*
 * Wraps libpq: PgConnection opens one connection from named settings and runs every statement
 * through PQexecParams, with text parameters and text results. Each failure becomes a PgError that
 * carries the message, SQLSTATE and statement. A successful result moves into a PgResult, whose
 * readers check bounds and answer empty or null rather than fail. Transactions are tracked both by
 * the server's status and by the begun flag, which lets Commit tell a lost transaction from none
 * at all.
 */
#include "platform/PgConnection.h"

#include <libpq-fe.h>

#include <algorithm>

namespace platform {

namespace {

// Type oids of the server's built-in types (pg_type.oid, fixed since 7.x).
Oid OidOf(PgType type)
{
    // Untyped sends oid 0, which leaves the server to infer the parameter's type from the
    // statement.
    switch (type) {
    case PgType::Int8: return 20;
    case PgType::Numeric: return 1700;
    case PgType::Text: return 25;
    case PgType::Bool: return 16;
    case PgType::Date: return 1082;
    case PgType::Time: return 1083;
    case PgType::Timestamp: return 1114;
    case PgType::Untyped: return 0;
    }
    return 0;
}

QString Trimmed(const char* text)
{
    // A null message becomes an empty text, and the line feed that ends libpq's messages is
    // trimmed away.
    return QString::fromUtf8(text ? text : "").trimmed();
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// Notices ("there is no transaction in progress" and the like) would go to
// stderr by default; a library inside a cashier's program keeps quiet.
void IgnoreNotice(void*, const char*) {}

} // namespace

PgError::PgError(const QString& message, int errorCode, const QString& sqlState, const QString& sql)
    : std::runtime_error(message.toStdString()), message_(message), errorCode_(errorCode),
      sqlState_(sqlState), sql_(sql)
{
}

// ---------------------------------------------------------------------------

struct PgResult::Impl {
    ResultPtr result;
};

PgResult::PgResult() : d_(std::make_unique<Impl>()) {}
PgResult::~PgResult() = default;
PgResult::PgResult(PgResult&&) noexcept = default;
PgResult& PgResult::operator=(PgResult&&) noexcept = default;

int PgResult::RowCount() const
{
    // A moved-from result has no Impl, and a default one has no PGresult; both read as zero rows
    // and columns, so every reader below answers empty on them.
    return d_ && d_->result ? PQntuples(d_->result.get()) : 0;
}

int PgResult::ColumnCount() const
{
    return d_ && d_->result ? PQnfields(d_->result.get()) : 0;
}

QString PgResult::ColumnName(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return {};
    return QString::fromUtf8(PQfname(d_->result.get(), column));
}

int PgResult::ColumnIndex(const QString& name) const
{
    for (int c = 0; c < ColumnCount(); ++c) {
        if (ColumnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

bool PgResult::IsNull(int row, int column) const
{
    // An out-of-range cell counts as null, so Value gives an empty text for it.
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return true;
    return PQgetisnull(d_->result.get(), row, column) != 0;
}

QString PgResult::Value(int row, int column) const
{
    if (IsNull(row, column))
        return {};
    return QString::fromUtf8(PQgetvalue(d_->result.get(), row, column),
                             PQgetlength(d_->result.get(), row, column));
}

QString PgResult::CommandTag() const
{
    return d_ && d_->result ? QString::fromUtf8(PQcmdStatus(d_->result.get())) : QString();
}

// ---------------------------------------------------------------------------

struct PgConnection::Impl {
    PGconn* conn = nullptr;
    bool begun = false; // StartTransaction ran and no Commit or Rollback since

    QString ConnectionMessage() const { return Trimmed(PQerrorMessage(conn)); }

    PgResult Run(const QString& sql, const std::vector<PgParam>& params)
    {
        if (!conn)
            throw PgError(QStringLiteral("not connected to the database"), 0, QString(), sql);

        const QByteArray text = sql.toUtf8();
        std::vector<QByteArray> values;
        std::vector<Oid> types;
        std::vector<const char*> pointers;
        values.reserve(params.size());
        for (const PgParam& p : params) {
            types.push_back(OidOf(p.type));
            values.push_back(p.value ? p.value->toUtf8() : QByteArray());
        }
        // Pointers are taken only once values is complete, so no later push_back can move the
        // bytes they point at. A parameter without a value passes a null pointer, which libpq
        // sends as SQL NULL.
        for (std::size_t i = 0; i < params.size(); ++i)
            pointers.push_back(params[i].value ? values[i].constData() : nullptr);

        // Null lengths and formats make every parameter text, and the final 0 asks for text
        // results, which Value decodes as UTF-8.
        ResultPtr res(PQexecParams(conn, text.constData(), static_cast<int>(params.size()), types.data(),
                                   pointers.data(), nullptr, nullptr, 0));
        // No result at all means the connection itself failed, so only its message is there to
        // report.
        if (!res)
            throw PgError(ConnectionMessage(), 0, QString(), sql);
        const ExecStatusType status = PQresultStatus(res.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            QString message = Trimmed(PQresultErrorMessage(res.get()));
            if (message.isEmpty())
                message = ConnectionMessage();
            throw PgError(message, 0, QString::fromUtf8(PQresultErrorField(res.get(), PG_DIAG_SQLSTATE)), sql);
        }
        PgResult result;
        result.d_->result = std::move(res);
        return result;
    }
};

PgConnection::PgConnection() : d_(std::make_unique<Impl>()) {}

PgConnection::~PgConnection()
{
    Close();
}

void PgConnection::Open(const PgConnectionParams& params)
{
    Close();

    // The timeout is kept between 1 and 600 seconds: 0 becomes 1 and 900 becomes 600.
    const int timeout = std::clamp(params.connectTimeoutSeconds, 1, 600);
    std::vector<std::pair<const char*, QByteArray>> settings = {
        {"host", params.host.toUtf8()},
        {"port", params.port > 0 ? QByteArray::number(params.port) : QByteArray()},
        {"dbname", params.database.toUtf8()},
        {"user", params.user.toUtf8()},
        {"password", params.password.toUtf8()},
        {"connect_timeout", QByteArray::number(timeout)},
        {"client_encoding", "UTF8"},
        // Dates come back as yyyy-mm-dd whatever the server is set to.
        {"options", "-c DateStyle=ISO,YMD"},
    };
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    // The pointers kept in values point into the QByteArrays of settings, which live until
    // PQconnectdbParams returns. A port of 0 or less gives an empty text and is left out.
    for (const auto& [key, value] : settings) {
        if (value.isEmpty())
            continue; // libpq's own default (and its environment variables) applies
        keywords.push_back(key);
        values.push_back(value.constData());
    }
    // libpq reads both arrays up to the first null keyword.
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    // The final 0 stops dbname from being read as a whole connection string.
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (!conn)
        throw PgError(QStringLiteral("out of memory while connecting to the database"));
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw PgError(message);
    }
    PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
    d_->conn = conn;
}

void PgConnection::Close() noexcept
{
    if (d_ && d_->conn) {
        PQfinish(d_->conn);
        d_->conn = nullptr;
        // Clearing begun here keeps a reopened connection from reporting the old one's transaction
        // as lost in Commit.
        d_->begun = false;
    }
}

bool PgConnection::IsOpen() const
{
    return d_->conn != nullptr;
}

void PgConnection::StartTransaction()
{
    d_->Run(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"), {});
    d_->begun = true;
}

bool PgConnection::InTransaction() const
{
    if (!d_->conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(d_->conn);
    // ACTIVE (a command running) and INERROR (a failed statement awaiting ROLLBACK) still hold an
    // open transaction.
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void PgConnection::Commit()
{
    // A connection lost inside a transaction has lost the transaction too.
    if (d_->conn && PQstatus(d_->conn) == CONNECTION_BAD) {
        // Only a transaction that StartTransaction began is reported lost; with none begun, a
        // broken connection has nothing to commit and returns quietly.
        const bool hadTransaction = d_->begun;
        d_->begun = false;
        if (hadTransaction)
            throw PgError(d_->ConnectionMessage(), 0, QString(), QStringLiteral("COMMIT"));
        return;
    }
    // begun is cleared before COMMIT runs, so it stays cleared even when that COMMIT throws.
    d_->begun = false;
    if (!InTransaction())
        return;
    const PgResult r = d_->Run(QStringLiteral("COMMIT"), {});
    // The server answers a COMMIT of a failed transaction with the tag ROLLBACK and no error, so
    // only the tag reveals it.
    if (r.CommandTag() != QLatin1String("COMMIT"))
        throw PgError(QStringLiteral("the transaction had failed and was rolled back"), 0, QString(),
                      QStringLiteral("COMMIT"));
}

void PgConnection::Rollback()
{
    d_->begun = false;
    // When no transaction is open, nothing is sent.
    if (!InTransaction())
        return;
    d_->Run(QStringLiteral("ROLLBACK"), {});
}

PgResult PgConnection::Exec(const QString& sql, const std::vector<PgParam>& params)
{
    return d_->Run(sql, params);
}

} // namespace platform
