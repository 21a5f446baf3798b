// Access to the POS program's PostgreSQL database: one connection and one
// statement, for one short task.
//
//   DBUtil db(app, "", "");
//   db.Connect(true, "", "");            // read committed; false when it failed
//   db.ClearSql();
//   db.ParamValues = {"42"};
//   if (db.SelectRow("SELECT id FROM settlement WHERE id = :INT_id") && db.HasRows())
//       id = db.Query.FieldByName("id").AsInteger();
//   db.Disconnect();                     // commits and closes
//
// SelectRow returns true or raises platform::PgError after rolling back and
// closing, so each caller decides what a failure means for its own task.
#pragma once

#include "pos/DBQuery.h"
#include "log/LogOutPutEx.h"

#include "platform/PgConnection.h"
#include "platform/PgConnectionManager.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// The value that binds SQL NULL, whatever the parameter's type.
inline constexpr const char* kDbNullValue = "####DB_NULL####";

class DBUtilBase {
public:
    // definitionsFile: the connection-definition file; empty means
    // ConnectionDefs.ini in the current directory. The owner is taken for
    // the callers' sake; a DBUtil owns its parts itself.
    DBUtilBase(QObject* owner, const QString& definitionsFile);
    ~DBUtilBase(); // closes the query and disconnects (commits); never raises
    DBUtilBase(const DBUtilBase&) = delete;
    DBUtilBase& operator=(const DBUtilBase&) = delete;

    // False when already connected (nothing changes), or when the connection
    // or the transaction could not be opened (the error goes nowhere).
    bool Connect(bool startTransaction, const QString& definitionName, const QString& connectionName);
    // Commits an open transaction and closes. An error of either raises and
    // leaves the object connected; without a connection it only clears the flag.
    void Disconnect();
    // Commit or roll back the open transaction; errors raise. Nothing when not connected.
    void Commit();
    void Rollback();

    bool Connected() const { return connected_; }
    const QString& DefinitionName() const { return definitionName_; }
    const QString& ConnectionName() const { return connectionName_; }

    // Definition name from Mvpos.ini (key DBINI of section SYSTEM) in the POS
    // install folder that the registry names; "MVPOS" when there is none.
    static QString ReadDbIniName();

    QObject* const Owner;
    platform::PgConnectionManager& Manager;
    platform::PgConnection Connection;
    DBQuery Query;

protected:
    // Closes without committing, for when the orderly way failed.
    void DropConnection() noexcept;

private:
    bool connected_ = false;
    QString definitionName_;
    QString connectionName_;
};

class DBUtil : public DBUtilBase {
public:
    // logFileName: an append log for statement errors; none when empty.
    DBUtil(QObject* owner, const QString& logFileName, const QString& definitionsFile);
    ~DBUtil();

    void ClearSql();
    // Runs the statement; its ":PREFIX_name" markers take ParamValues in order
    // of first occurrence, typed by prefix (INT, NUM, STR, BOOL, DATE, TIME,
    // TIMESTAMP). LIT marks a value the statement would otherwise carry as a
    // quoted literal: it goes untyped, so a POS site's numeric column takes it
    // as readily as a text one. Returns true, or raises:
    //   platform::PgError (a server error; 999 when ParamValues does not match
    //     the markers; 0 for an unknown prefix): logged, rolled back and
    //     disconnected first;
    //   DBDataError (a value that does not convert): as it is.
    bool SelectRow(const QString& statement);
    bool HasRows() const { return hasRows_; }
    // The rows of the last SelectRow when it had any, else null.
    DBQuery* GetResultSet() { return hasRows_ ? &Query : nullptr; }

    // One bound value for a parameter named PREFIX_rest; raises PgError (code
    // 0) for an unknown prefix and DBDataError for a value that does not convert.
    static platform::PgParam BindParamByPrefix(const QString& paramName, const QString& value);

    // The line written to the append log: host program name + ":" + text.
    static QString LogLine(const QString& text);
    // Nothing without LogEx.
    void WriteLog(const QString& text, int level);

    QStringList ParamValues;
    std::unique_ptr<LogOutPutEx> LogEx; // only when a log-file name was given

private:
    bool hasRows_ = false;
};
