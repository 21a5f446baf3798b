// Cost of the history store over plain sqlite3: inserting rows one payment at
// a time (each its own transaction, as at the till) and listing a 100 000-row
// history filtered by kind and day, as the history screen does.
//
// Runs in a temporary folder; set TMPDIR to measure on another disk.
#include "store/Td_settlement.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

// 100 000 rows over kDays days gives 1000 rows on each day.
constexpr int kHistoryRows = 100'000;
constexpr int kDays = 100;
// DayOf(i) equals this day for every i with i % 100 == 99, the last of the 100 days.
const char kListDay[] = "2022/11/24";

// Ten placeholders, one for each column except seq_no.
const char kRawInsert[] =
    "insert into settlement (settlement_type,settlement_date,tracking_id,amount_yen,amount_base,"
    "currency_rate,status,staff,remarks,coordinated) values (?,?,?,?,?,?,?,?,?,?)";
const char kRawList[] =
    "select * from settlement where 1=1 and settlement_type = ? and settlement_date like ? escape '\\' "
    "order by seq_no asc";

// For example, i = 0 gives 2022/08/17, and i = 99 and i = 199 both give 2022/11/24.
QString DayOf(int i)
{
    return QDate(2022, 8, 17).addDays(i % kDays).toString(QStringLiteral("yyyy/MM/dd"));
}

// The tracking number is zero-padded to 8 digits, so i = 42 gives "202200000042". The staff name's
// apostrophe reaches the database through a bound parameter unchanged. Fields not set here keep
// SettlementRow's defaults.
SettlementRow RowOf(int i)
{
    SettlementRow row;
    row.type = 1 + i % 3;
    row.date = DayOf(i) + QStringLiteral(" 12:34:56");
    row.tracking = QStringLiteral("2022%1").arg(i, 8, 10, QChar(u'0'));
    row.yen = QString::number(100 + i % 10'000);
    row.staff = QStringLiteral("O'Neil");
    return row;
}

// Accepts OK, DONE and ROW, so step results can be checked too; any other code throws with the
// connection's message.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Owns one sqlite connection and closes it on destruction.
struct RawDb {
    explicit RawDb(const QString& path)
    {
        Check(sqlite3_open(path.toUtf8().constData(), &db), db);
    }
    ~RawDb() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

// The UTF-8 buffers in texts live until the step has run; each value is bound in the table's
// column order, and coordinated is always 0.
void RawInsert(sqlite3_stmt* stmt, const SettlementRow& row)
{
    const QByteArray texts[] = {row.date.toUtf8(), row.tracking.toUtf8(), row.yen.toUtf8(), row.base.toUtf8(),
        row.rate.toUtf8(), row.staff.toUtf8(), row.remarks.toUtf8()};
    sqlite3_bind_int(stmt, 1, row.type);
    sqlite3_bind_text(stmt, 2, texts[0].constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, texts[1].constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, texts[2].constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 5, texts[3].constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 6, texts[4].constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 7, row.status);
    sqlite3_bind_text(stmt, 8, texts[5].constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 9, texts[6].constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 10, 0);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
}

// A 100 000-row history shared by the list benchmarks, filled once.
struct History {
    // The schema comes from the store; the rows go in through one raw transaction, so the fill
    // commits once.
    History()
    {
        Td_settlement(dir.path()).EnsureSchema();
        RawDb raw(path());
        Check(sqlite3_exec(raw.db, "begin", nullptr, nullptr, nullptr), raw.db);
        sqlite3_stmt* stmt = nullptr;
        Check(sqlite3_prepare_v2(raw.db, kRawInsert, -1, &stmt, nullptr), raw.db);
        for (int i = 0; i < kHistoryRows; ++i)
            RawInsert(stmt, RowOf(i));
        sqlite3_finalize(stmt);
        Check(sqlite3_exec(raw.db, "commit", nullptr, nullptr, nullptr), raw.db);
    }
    // This must name the file the store opens in the same folder, or the raw connections would
    // read another database.
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("settlement.db")); }
    QTemporaryDir dir;
};

History& SharedHistory()
{
    // A function-local static is built once, on the first call, and destroyed after main returns.
    static History history;
    return history;
}

void BM_StoreInsert(benchmark::State& state)
{
    QTemporaryDir dir;
    Td_settlement store(dir.path());
    store.EnsureSchema();
    int i = 0;
    for (auto _ : state) {
        // A non-zero result means the insert failed; the store's LastError gives the reason.
        if (store.InsertSettlement(RowOf(i++)) != 0)
            state.SkipWithError(qPrintable(store.LastError()));
    }
    // Gives an items-per-second rate, one row for each pass.
    state.SetItemsProcessed(state.iterations());
}

// With no explicit transaction, sqlite commits each row on its own, as the store's inserts do.
void BM_RawInsert(benchmark::State& state)
{
    QTemporaryDir dir;
    Td_settlement(dir.path()).EnsureSchema();
    RawDb raw(QDir(dir.path()).filePath(QStringLiteral("settlement.db")));
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(raw.db, kRawInsert, -1, &stmt, nullptr), raw.db);
    int i = 0;
    for (auto _ : state)
        RawInsert(stmt, RowOf(i++));
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(state.iterations());
}

// A second store on the shared folder reads the history the raw fill wrote.
void BM_StoreList(benchmark::State& state)
{
    History& history = SharedHistory();
    Td_settlement store(history.dir.path());
    size_t rows = 0;
    for (auto _ : state) {
        // Only the size is kept, but the list is built in full on every pass.
        rows = store.SelectHistory(stAlipay, QString::fromLatin1(kListDay)).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// Builds the same StoredSettlement values the store returns, so the two list benchmarks pay the
// same conversions.
void BM_RawList(benchmark::State& state)
{
    History& history = SharedHistory();
    RawDb raw(history.path());
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(raw.db, kRawList, -1, &stmt, nullptr), raw.db);
    const QByteArray pattern = QByteArray(kListDay) + "%";
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_bind_int(stmt, 1, stAlipay);
        // The pattern outlives the statement's use of it, so SQLITE_STATIC needs no copy.
        sqlite3_bind_text(stmt, 2, pattern.constData(), -1, SQLITE_STATIC);
        std::vector<StoredSettlement> list;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            StoredSettlement s;
            // Column numbers follow the table's order: seq_no first, then the ten inserted
            // columns.
            s.seqNo = sqlite3_column_int64(stmt, 0);
            s.row.type = sqlite3_column_int(stmt, 1);
            s.row.date = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
            s.row.tracking = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
            s.row.yen = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 4)));
            s.row.base = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 5)));
            s.row.rate = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 6)));
            s.row.status = sqlite3_column_int(stmt, 7);
            s.row.staff = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 8)));
            s.row.remarks = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 9)));
            s.row.coordinated = sqlite3_column_int(stmt, 10) != 0;
            list.push_back(std::move(s));
        }
        // The reset rewinds the statement for the next pass; the bindings are set again anyway.
        sqlite3_reset(stmt);
        rows = list.size();
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(stmt);
    state.counters["rows"] = static_cast<double>(rows);
}

} // namespace

BENCHMARK(BM_StoreInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawList)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The store hands calls from other threads to the application's thread.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any unknown flag ends the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
