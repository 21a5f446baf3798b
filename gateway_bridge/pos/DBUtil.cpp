/*
 * Wraps one PostgreSQL connection and one query for a short task. DBUtilBase looks up a connection
 * definition by name through the shared PgConnectionManager, opens it, can start a transaction,
 * and commits on Disconnect. DBUtil adds SelectRow. It rewrites the statement's :PREFIX_name
 * markers into numbered $n placeholders through FindSqlParamMarkers, converts each ParamValues
 * entry to the type its prefix names, and runs the statement. Connect must come before SelectRow.
 * When the statement fails with a PgError, SelectRow logs it, rolls back and disconnects before
 * rethrowing, so the object is left unconnected. The connected_ flag makes Commit, Rollback and
 * Disconnect do nothing without a connection.
 */
#include "pos/DBUtil.h"

#include "pos/SqlParamMarkers.h"

#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

namespace {

// Registry key whose INSTALLDIR value names the install folder that ReadInstallDir returns.
const QString kInstallKey = QStringLiteral("SOFTWARE\\MORVANE\\MVPOS");
// Passed as the default to ReadString, so it is the definition name when the ini gives no DBINI
// value.
const QString kDefaultDefinition = QStringLiteral("MVPOS");

// Code carried by the PgError that SelectRow raises when the marker count and the ParamValues size
// differ.
constexpr int kParamCountMismatch = 999;
// Code carried by the PgError for a parameter name whose prefix is not one of the known types.
constexpr int kUnknownPrefix = 0;

// The POS install folder, or empty when the registry has none. Reading needs
// no more than read access: a cashier's account has no write access to the
// machine-wide keys, and asking for it would lose the folder.
QString ReadInstallDir()
{
    try {
        platform::Registry reg;
        // A key that cannot be opened also yields an empty folder.
        if (!reg.OpenKeyReadOnly(kInstallKey))
            return {};
        return reg.ReadString(QStringLiteral("INSTALLDIR"));
    } catch (const std::exception&) {
        return {};
    }
}

QString ExecutableBaseName()
{
    // Resolves the running executable through the Linux /proc/self/exe link. completeBaseName
    // drops only the last suffix, so "pos.bin.x" gives "pos.bin".
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).completeBaseName();
}

[[noreturn]] void ThrowUnconvertible(const QString& name, const QString& value, const char* what)
{
    // The message carries the parameter name and the raw value, e.g. "parameter INT_id: 'abc' is
    // not an integer".
    throw DBDataError("parameter " + name.toStdString() + ": '" + value.toStdString() + "' is not " + what);
}

// The system's short date form is yyyy/mm/dd; one-digit months and days pass.
QDate ParseDate(const QString& text)
{
    // Leading and trailing blanks are trimmed first. Months and days may have one or two digits.
    // Text that does not match gives an invalid QDate, which callers test with isValid.
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy/M/d"));
}

QTime ParseTime(const QString& text)
{
    const QString t = text.trimmed();
    // Tries hours, minutes and seconds first, then hours and minutes alone, so "9:05" yields
    // 09:05:00. Any other form stays invalid.
    QTime time = QTime::fromString(t, QStringLiteral("H:m:s"));
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("H:m"));
    return time;
}

} // namespace

// ---------------------------------------------------------------------------

DBUtilBase::DBUtilBase(QObject* owner, const QString& definitionsFile)
    : Owner(owner), Manager(platform::PgConnectionManager::Instance()), definitionName_(ReadDbIniName())
{
    // Every construction points the shared manager at its file again.
    Manager.SetDefinitionsFile(!definitionsFile.isEmpty()
                                   ? definitionsFile
                                   : QDir::currentPath() + QStringLiteral("/ConnectionDefs.ini"));
}

DBUtilBase::~DBUtilBase()
{
    // The query is closed before the connection it reads from.
    Query.Close();
    try {
        Disconnect();
    } catch (...) {
        // If the commit or close in Disconnect throws, the connection is closed without a commit,
        // so the destructor never raises.
        DropConnection();
    }
}

void DBUtilBase::DropConnection() noexcept
{
    // Closing without COMMIT makes the server roll the transaction back.
    Connection.Close();
    // Cleared so that a later Connect can open again after an orderly Disconnect has failed.
    connected_ = false;
}

QString DBUtilBase::ReadDbIniName()
{
    const QString folder = ReadInstallDir();
    // With an empty folder the path becomes "/Mvpos.ini".
    const platform::IniFile ini(folder + QStringLiteral("/Mvpos.ini"));
    return ini.ReadString(QStringLiteral("SYSTEM"), QStringLiteral("DBINI"), kDefaultDefinition);
}

bool DBUtilBase::Connect(bool startTransaction, const QString& definitionName, const QString& connectionName)
{
    // An open connection is left exactly as it is.
    if (connected_)
        return false;
    // An empty argument uses the name read from the ini at construction.
    const QString name = definitionName.isEmpty() ? definitionName_ : definitionName;
    connectionName_ = connectionName;
    try {
        const std::optional<platform::PgConnectionParams> def = Manager.FindDefinition(name);
        // An unknown definition returns false with nothing opened.
        if (!def)
            return false;
        Connection.Open(*def);
        connected_ = true;
        if (startTransaction)
            Connection.StartTransaction();
    } catch (const std::exception&) {
        // Reached also when StartTransaction throws after a successful open: the connection is
        // closed and the flag cleared, so false never leaves a half-open connection.
        DropConnection();
        return false;
    }
    return true;
}

void DBUtilBase::Disconnect()
{
    if (connected_) {
        // Commit comes first. If it throws, Close is skipped and connected_ stays true, so the
        // destructor tries again and falls back to DropConnection.
        Connection.Commit();
        Connection.Close();
    }
    // Cleared even when not connected, so a second call does nothing.
    connected_ = false;
}

void DBUtilBase::Commit()
{
    if (connected_)
        Connection.Commit();
}

void DBUtilBase::Rollback()
{
    if (connected_)
        Connection.Rollback();
}

// ---------------------------------------------------------------------------

DBUtil::DBUtil(QObject* owner, const QString& logFileName, const QString& definitionsFile)
    : DBUtilBase(owner, definitionsFile)
{
    // Without a file name LogEx stays null and WriteLog writes nothing.
    if (!logFileName.isEmpty())
        LogEx = std::make_unique<LogOutPutEx>(logFileName);
}

DBUtil::~DBUtil() = default;

void DBUtil::ClearSql()
{
    Query.ClearSQL();
}

bool DBUtil::SelectRow(const QString& statement)
{
    // The old result is closed and hasRows_ reset before anything can fail, so after a throw
    // HasRows is false and GetResultSet returns null.
    Query.Close();
    Query.SetSQL(statement);
    hasRows_ = false;
    try {
        // markers.text holds the statement with $1..$n, and markers.names holds each distinct name
        // once, in order of first occurrence. ":INT_a ... :INT_a" therefore needs one value.
        const SqlParamMarkers markers = FindSqlParamMarkers(statement);
        const qsizetype n = markers.names.size();
        // A statement without markers ignores ParamValues. With markers the counts must match
        // exactly, so two names and three values raise code 999.
        if (n > 0 && ParamValues.size() != n)
            throw platform::PgError(QStringLiteral("プリペアードのパラメータ数に相違があります"),
                                    kParamCountMismatch, QString(), statement);
        std::vector<platform::PgParam> params;
        params.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            params.push_back(BindParamByPrefix(markers.names[i], ParamValues[i]));

        // Checked after binding, so a bad prefix is reported even without a connection.
        if (!Connected())
            throw platform::PgError(QStringLiteral("not connected to the database"), 0, QString(), statement);
        Query.SetResult(Connection.Exec(markers.text, params));
        hasRows_ = !Query.IsEmpty();
        return true;
    } catch (const platform::PgError& e) {
        WriteLog(QStringLiteral("DBエラー SelectRow()"), 2);
        WriteLog(e.Message(), 2);
        WriteLog(statement, 2);
        WriteLog(e.SqlState(), 2); // in place of a stack trace: the server's error class
        WriteLog(QString(100, u'*'), 2);
        // The caller must see this error, not one of the clean-up after it.
        try {
            // Rolling back first leaves the commit in Disconnect nothing of this transaction to
            // make permanent.
            Rollback();
        } catch (const std::exception&) {
        }
        try {
            Disconnect();
        } catch (const std::exception&) {
            DropConnection();
        }
        // Rethrows the original PgError with its own code and SQL state.
        throw;
    }
}

platform::PgParam DBUtil::BindParamByPrefix(const QString& paramName, const QString& value)
{
    using platform::PgType;
    // The prefix is the text before the first underscore, upper-cased, so "int_id" and "INT_id"
    // both bind as Int8. A name without an underscore has an empty prefix and is rejected.
    const qsizetype underscore = paramName.indexOf(u'_');
    const QString prefix = underscore < 0 ? QString() : paramName.left(underscore).toUpper();

    PgType type;
    if (prefix == u"INT")
        type = PgType::Int8;
    else if (prefix == u"NUM")
        type = PgType::Numeric;
    else if (prefix == u"STR")
        type = PgType::Text;
    else if (prefix == u"BOOL")
        type = PgType::Bool;
    else if (prefix == u"DATE")
        type = PgType::Date;
    else if (prefix == u"TIME")
        type = PgType::Time;
    else if (prefix == u"TIMESTAMP")
        type = PgType::Timestamp;
    else if (prefix == u"LIT")
        type = PgType::Untyped;
    else
        throw platform::PgError(QStringLiteral("型指定のPrefixがありません"), kUnknownPrefix);

    // Compared before any conversion, so the null marker works for every type, while an empty
    // string for INT fails to convert.
    if (value == QLatin1String(kDbNullValue))
        return platform::PgParam::Null(type);

    switch (type) {
    case PgType::Int8: {
        bool ok = false;
        // The value is trimmed and parsed, then sent as QString::number(v), so " 042" becomes
        // "42". Values beyond the qint64 range fail.
        const qint64 v = value.trimmed().toLongLong(&ok, 10);
        if (!ok)
            ThrowUnconvertible(paramName, value, "an integer");
        return platform::PgParam::Of(type, QString::number(v));
    }
    case PgType::Numeric: {
        // Allows an optional sign with digits and an optional fraction, or a fraction with a
        // leading dot: "12", "-3." and ".5" pass, while "1e3" and "1,000" fail. The trimmed text
        // is sent unchanged.
        static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
        const QString t = value.trimmed();
        if (!number.match(t).hasMatch())
            ThrowUnconvertible(paramName, value, "a decimal number");
        return platform::PgParam::Of(type, t);
    }
    case PgType::Text:
    case PgType::Untyped:
        // Sent exactly as given, without trimming.
        return platform::PgParam::Of(type, value);
    case PgType::Bool: {
        const QString t = value.trimmed();
        if (t.compare(u"True", Qt::CaseInsensitive) == 0)
            return platform::PgParam::Of(type, QStringLiteral("true"));
        if (t.compare(u"False", Qt::CaseInsensitive) == 0)
            return platform::PgParam::Of(type, QStringLiteral("false"));
        bool ok = false;
        // Besides True and False in any letter case, any number is accepted: "0" and "0.0" bind
        // false, "2" and "-1" bind true.
        const double v = t.toDouble(&ok);
        if (!ok)
            ThrowUnconvertible(paramName, value, "a truth value");
        return platform::PgParam::Of(type, v != 0 ? QStringLiteral("true") : QStringLiteral("false"));
    }
    case PgType::Date: {
        const QDate d = ParseDate(value);
        if (!d.isValid())
            ThrowUnconvertible(paramName, value, "a date");
        // Rewritten in ISO form, so the server reads it the same way whatever its date style.
        return platform::PgParam::Of(type, d.toString(Qt::ISODate));
    }
    case PgType::Time: {
        const QTime t = ParseTime(value);
        if (!t.isValid())
            ThrowUnconvertible(paramName, value, "a time");
        return platform::PgParam::Of(type, t.toString(QStringLiteral("HH:mm:ss")));
    }
    case PgType::Timestamp: {
        const QString t = value.trimmed();
        const qsizetype blank = t.indexOf(u' ');
        // Date and time are split at the first blank. With no blank the time is midnight, and both
        // parts must be valid.
        const QDate d = ParseDate(blank < 0 ? t : t.left(blank));
        const QTime time = blank < 0 ? QTime(0, 0) : ParseTime(t.mid(blank + 1));
        if (!d.isValid() || !time.isValid())
            ThrowUnconvertible(paramName, value, "a date and time");
        return platform::PgParam::Of(
            type, d.toString(Qt::ISODate) + u' ' + time.toString(QStringLiteral("HH:mm:ss")));
    }
    }
    throw platform::PgError(QStringLiteral("型指定のPrefixがありません"), kUnknownPrefix);
}

QString DBUtil::LogLine(const QString& text)
{
    // An executable named "pos" and the text "x" give "pos:x".
    return ExecutableBaseName() + u':' + text;
}

void DBUtil::WriteLog(const QString& text, int level)
{
    // Without a log-file name the error lines from SelectRow are not written anywhere.
    if (LogEx)
        LogEx->Write(LogLine(text), level);
}
