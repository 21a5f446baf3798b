// A small layer over the sqlite3 C API. Values only ever reach a statement as
// bound parameters, so no text typed by a cashier or sent by a peer can change
// the SQL. Every failure raises SqliteError; nothing fails silently.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteError : public std::runtime_error {
public:
    // code: the primary sqlite3 result code (SQLITE_BUSY, SQLITE_CORRUPT, ...);
    // SQLITE_MISUSE for mistakes of the caller (unknown parameter or column).
    SqliteError(int code, const std::string& message);
    int Code() const { return code_; }
    // Another connection held the file (SQLITE_BUSY, SQLITE_LOCKED): the same
    // statement may succeed a moment later.
    bool IsBusy() const;

private:
    int code_;
};

class SqliteStatement;

class SqliteDatabase {
public:
    static constexpr std::chrono::milliseconds DefaultBusyTimeout{5000};

    SqliteDatabase();
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens the file for reading and writing, creating it when missing. A
    // statement that meets a lock held by another connection waits up to
    // busyTimeout before it fails with SQLITE_BUSY.
    void Open(const QString& path, std::chrono::milliseconds busyTimeout = DefaultBusyTimeout);
    // Statements still alive keep the connection until they are destroyed.
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const QString& Path() const { return path_; }
    std::chrono::milliseconds BusyTimeout() const { return busyTimeout_; }

    // Runs SQL text without parameters (schema statements); several
    // statements separated by ";" are allowed.
    void Execute(const QString& sql);
    SqliteStatement Prepare(const QString& sql);

    std::int64_t LastInsertRowId() const;
    // Rows changed by the most recent insert, update or delete.
    int Changes() const;

private:
    void RequireOpen() const;

    sqlite3* db_ = nullptr;
    QString path_;
    std::chrono::milliseconds busyTimeout_ = DefaultBusyTimeout;
};

// One prepared statement. Parameters are named (":name"); columns of the
// current row are read by name, ignoring case.
class SqliteStatement {
public:
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Distinct names rather than overloads: a string literal must never end
    // up bound as a bool.
    SqliteStatement& BindInt64(const char* name, std::int64_t value);
    SqliteStatement& BindInt(const char* name, int value);
    SqliteStatement& BindBool(const char* name, bool value); // stored as 1 or 0
    SqliteStatement& BindText(const char* name, const QString& value);
    SqliteStatement& BindNull(const char* name);

    // Steps once: true when a row is ready to be read, false when done.
    bool Next();
    // Steps until done (statements that change the file).
    void Execute();
    // Rewinds for another run; the bindings stay.
    void Reset();

    bool IsNull(const char* column) const;
    std::int64_t Int64(const char* column) const;
    int Int(const char* column) const;
    bool Bool(const char* column) const; // any non-zero number is true
    QString Text(const char* column) const; // NULL reads as an empty text

private:
    friend class SqliteDatabase;
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt);
    int ParameterIndex(const char* name) const;
    int ColumnIndex(const char* column) const;
    void CheckBind(int rc, const char* name) const;
    void RequireRow() const;
    [[noreturn]] void Fail(int rc) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool hasRow_ = false;
    mutable std::vector<QString> columnNames_;
};

// Groups statements so that they land together or not at all. Immediate
// transactions take the write lock at once, so a busy file fails at the start
// and not half way through.
class SqliteTransaction {
public:
    enum class Mode { Deferred, Immediate };

    explicit SqliteTransaction(SqliteDatabase& db, Mode mode = Mode::Immediate);
    // Rolls back when Commit was not reached.
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void Commit();

private:
    SqliteDatabase& db_;
    bool open_ = true;
};

} // namespace platform
