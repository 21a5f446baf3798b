/*
 * Wraps one sqlite3 connection (SqliteDatabase), the prepared statements it hands out
 * (SqliteStatement) and begin/commit/rollback scopes (SqliteTransaction), turning every non-OK
 * result into a SqliteError. Each error carries the primary result code (rc & 0xff) and a message
 * with its context, the SQL text or file name, in brackets. Open must succeed before Execute or
 * Prepare. Next must return true before any column is read. A statement keeps the raw connection
 * pointer only for error messages and never closes it.
 */
#include "platform/SqliteDatabase.h"

#include <sqlite3.h>

#include <utility>

namespace platform {

namespace {

// Prefers the connection's own message, which names the actual problem, over the generic text for
// the code; an empty context adds no brackets, e.g. "no such table: x [select * from x]".
std::string Describe(sqlite3* db, int rc, const std::string& context)
{
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!context.empty())
        text += " [" + context + "]";
    return text;
}

// A moved-from statement has a null handle and yields an empty text.
std::string SqlOf(sqlite3_stmt* stmt)
{
    const char* sql = stmt ? sqlite3_sql(stmt) : nullptr;
    return sql ? sql : "";
}

} // namespace

SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(message)
    , code_(code)
{
}

// Because every SqliteError is built from rc & 0xff, extended busy codes arrive here already
// reduced to SQLITE_BUSY or SQLITE_LOCKED.
bool SqliteError::IsBusy() const
{
    return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED;
}

// ---------------------------------------------------------------------------

SqliteDatabase::SqliteDatabase() = default;

SqliteDatabase::~SqliteDatabase()
{
    Close();
}

void SqliteDatabase::Open(const QString& path, std::chrono::milliseconds busyTimeout)
{
    // Closing first means a failed open leaves the object closed, not still on the previous file.
    Close();
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = Describe(db, rc, file.toStdString());
        sqlite3_close_v2(db); // sqlite hands out a handle even when opening fails
        throw SqliteError(rc & 0xff, message);
    }
    // The timeout belongs to this connection and must be set before any statement runs.
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
    db_ = db;
    path_ = path;
    busyTimeout_ = busyTimeout;
}

void SqliteDatabase::Close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    // busyTimeout_ is kept, so BusyTimeout still reports the last value after Close.
    path_.clear();
}

void SqliteDatabase::RequireOpen() const
{
    if (!db_)
        throw SqliteError(SQLITE_MISUSE, "the database is not open");
}

void SqliteDatabase::Execute(const QString& sql)
{
    RequireOpen();
    const QByteArray text = sql.toUtf8();
    char* error = nullptr;
    // No callback is given, so any rows the SQL produces are discarded.
    const int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        // The message is allocated by sqlite and must be released with sqlite3_free; a null
        // pointer is allowed here.
        sqlite3_free(error);
        throw SqliteError(rc & 0xff, message + " [" + text.toStdString() + "]");
    }
}

SqliteStatement SqliteDatabase::Prepare(const QString& sql)
{
    RequireOpen();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // The byte count spares sqlite a scan for the terminator; with no tail pointer, only the first
    // statement in the text is compiled.
    const int rc = sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = Describe(db_, rc, text.toStdString());
        sqlite3_finalize(stmt);
        throw SqliteError(rc & 0xff, message);
    }
    // sqlite reports success with a null handle when the text holds no statement.
    if (!stmt) // only blanks or comments
        throw SqliteError(SQLITE_MISUSE, "empty statement [" + text.toStdString() + "]");
    return SqliteStatement(db_, stmt);
}

std::int64_t SqliteDatabase::LastInsertRowId() const
{
    RequireOpen();
    return sqlite3_last_insert_rowid(db_);
}

int SqliteDatabase::Changes() const
{
    RequireOpen();
    return sqlite3_changes(db_);
}

// ---------------------------------------------------------------------------

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* stmt)
    : db_(db)
    , stmt_(stmt)
{
}

// The source is left with null handles, so its destructor finalizes nothing.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr))
    , stmt_(std::exchange(other.stmt_, nullptr))
    , hasRow_(std::exchange(other.hasRow_, false))
    , columnNames_(std::move(other.columnNames_))
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        // The statement this object held is finalized before it takes the other's, so nothing
        // leaks.
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        hasRow_ = std::exchange(other.hasRow_, false);
        columnNames_ = std::move(other.columnNames_);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

void SqliteStatement::Fail(int rc) const
{
    throw SqliteError(rc & 0xff, Describe(db_, rc, SqlOf(stmt_)));
}

int SqliteStatement::ParameterIndex(const char* name) const
{
    if (!stmt_)
        throw SqliteError(SQLITE_MISUSE, "statement was moved from");
    const int index = sqlite3_bind_parameter_index(stmt_, name);
    // sqlite returns 0 for an unknown name; the name must include its prefix, e.g. ":id", not
    // "id".
    if (index == 0)
        throw SqliteError(SQLITE_MISUSE, std::string("no parameter ") + name + " [" + SqlOf(stmt_) + "]");
    return index;
}

void SqliteStatement::CheckBind(int rc, const char* name) const
{
    if (rc != SQLITE_OK)
        throw SqliteError(rc & 0xff, Describe(db_, rc, std::string("binding ") + name));
}

SqliteStatement& SqliteStatement::BindInt64(const char* name, std::int64_t value)
{
    // ParameterIndex runs first and throws on an unknown name or a moved-from statement before
    // anything is bound.
    CheckBind(sqlite3_bind_int64(stmt_, ParameterIndex(name), value), name);
    return *this;
}

SqliteStatement& SqliteStatement::BindInt(const char* name, int value)
{
    return BindInt64(name, value);
}

SqliteStatement& SqliteStatement::BindBool(const char* name, bool value)
{
    return BindInt64(name, value ? 1 : 0);
}

SqliteStatement& SqliteStatement::BindText(const char* name, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes sqlite copy the bytes, which is needed because utf8 is destroyed when
    // this method returns.
    CheckBind(sqlite3_bind_text64(stmt_, ParameterIndex(name), utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                  SQLITE_TRANSIENT, SQLITE_UTF8),
        name);
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(const char* name)
{
    CheckBind(sqlite3_bind_null(stmt_, ParameterIndex(name)), name);
    return *this;
}

bool SqliteStatement::Next()
{
    if (!stmt_)
        throw SqliteError(SQLITE_MISUSE, "statement was moved from");
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        // hasRow_ is what RequireRow checks, so column reads are refused once the statement is
        // done or has failed.
        hasRow_ = true;
        return true;
    }
    hasRow_ = false;
    if (rc == SQLITE_DONE)
        return false;
    // Leave the statement ready for another run: a busy file may free up.
    sqlite3_reset(stmt_);
    Fail(rc);
}

void SqliteStatement::Execute()
{
    // Rows stepped over are not read; this only drives the statement to completion or to a thrown
    // error.
    while (Next()) {
    }
}

void SqliteStatement::Reset()
{
    hasRow_ = false;
    if (stmt_)
        sqlite3_reset(stmt_);
}

void SqliteStatement::RequireRow() const
{
    if (!hasRow_)
        throw SqliteError(SQLITE_MISUSE, "no current row [" + SqlOf(stmt_) + "]");
}

int SqliteStatement::ColumnIndex(const char* column) const
{
    RequireRow();
    // Names are read once, on the first column lookup, and reused for later rows; a lookup then
    // scans them in order, so of two columns differing only in case the first wins.
    if (columnNames_.empty()) {
        const int count = sqlite3_column_count(stmt_);
        columnNames_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            columnNames_.push_back(QString::fromUtf8(sqlite3_column_name(stmt_, i)));
    }
    const QString wanted = QString::fromUtf8(column);
    for (size_t i = 0; i < columnNames_.size(); ++i) {
        if (columnNames_[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    throw SqliteError(SQLITE_MISUSE, std::string("no column ") + column + " [" + SqlOf(stmt_) + "]");
}

bool SqliteStatement::IsNull(const char* column) const
{
    // Check this before Int or Int64, which read NULL as 0.
    return sqlite3_column_type(stmt_, ColumnIndex(column)) == SQLITE_NULL;
}

std::int64_t SqliteStatement::Int64(const char* column) const
{
    return sqlite3_column_int64(stmt_, ColumnIndex(column));
}

int SqliteStatement::Int(const char* column) const
{
    return sqlite3_column_int(stmt_, ColumnIndex(column));
}

bool SqliteStatement::Bool(const char* column) const
{
    // Reading as 64 bits keeps large values true: 4294967296 read through sqlite3_column_int would
    // truncate to 0.
    return sqlite3_column_int64(stmt_, ColumnIndex(column)) != 0;
}

QString SqliteStatement::Text(const char* column) const
{
    const int index = ColumnIndex(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    if (!text)
        return QString();
    // The byte count keeps embedded zero bytes; a NULL value gives a null pointer and an empty
    // QString.
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index));
}

// ---------------------------------------------------------------------------

SqliteTransaction::SqliteTransaction(SqliteDatabase& db, Mode mode)
    : db_(db)
{
    // "begin immediate" takes the write lock now, so a busy file throws from this constructor.
    db_.Execute(mode == Mode::Immediate ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
}

SqliteTransaction::~SqliteTransaction()
{
    if (!open_)
        return;
    try {
        // The destructor must not throw, so a failed rollback is swallowed.
        db_.Execute(QStringLiteral("rollback"));
    } catch (const SqliteError&) {
        // sqlite may already have rolled back by itself (full disk, I/O error).
    }
}

void SqliteTransaction::Commit()
{
    // If commit throws, open_ stays true and the destructor still tries a rollback.
    db_.Execute(QStringLiteral("commit"));
    open_ = false;
}

} // namespace platform
