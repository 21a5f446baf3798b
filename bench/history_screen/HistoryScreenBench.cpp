// The history screen's search over a 100 000-row history, filtered by kind
// and day as the cashier filters it, until the found rows are drawn; beside
// the same statement run bare through sqlite3, reading every column.
//
// Runs in a temporary folder; set TMPDIR to measure on another disk.
#include "app/MenuProgram.h"
#include "store/Td_settlement.h"
#include "history/DayFilterEdit.h"
#include "history/Tf_5_2.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

// 100 000 rows over kDays days puts 1000 rows on each day.
constexpr int kHistoryRows = 100'000;
constexpr int kDays = 100;
const QDate kFirstDay(2022, 8, 17);
// The 99th day after kFirstDay, the last one the rows use: rows with i % 100 == 99. Of those 1000,
// the rows with i % 3 == 2 have settlement_type 3, which makes 333.
const QDate kListDay(2022, 11, 24);

// Accepts OK, DONE and ROW, so sqlite3_step results can be checked too; any other code throws with
// the connection's error message.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// One program folder with a full history, shared by every benchmark.
struct History {
    // Creates the schema through the store, then fills it over a separate raw connection in a
    // single transaction, so the 100 000 inserts commit once. It then shows the screen with its
    // first search done.
    History()
    {
        program = std::make_unique<MenuProgram>(dir.path());
        // The schema must exist before the raw insert is prepared, or preparing fails on the
        // missing table.
        program->d_settlement->EnsureSchema();
        sqlite3* db = nullptr;
        Check(sqlite3_open(program->d_settlement->DatabasePath().toUtf8().constData(), &db), db);
        Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db,
                  "insert into settlement (settlement_type,settlement_date,tracking_id,amount_yen,amount_base,"
                  "currency_rate,status,staff,remarks,coordinated) values (?,?,?,?,'','',?,'','',0)",
                  -1, &insert, nullptr),
            db);
        for (int i = 0; i < kHistoryRows; ++i) {
            // The date is written as "yyyy/MM/dd 12:34:56" so that a day prefix pattern such as
            // "2022/11/24%" matches it with LIKE.
            const QByteArray date =
                (kFirstDay.addDays(i % kDays).toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 12:34:56")).toUtf8();
            // Each row gets its own tracking number, from 202200000000 to 202200099999.
            const QByteArray tracking = QByteArray::number(202200000000LL + i);
            const QByteArray yen = QByteArray::number(100 + i % 10'000);
            // Types cycle 1, 2, 3; every seventh row (i = 0, 7, 14, ...) gets status 2 and the
            // others 0.
            sqlite3_bind_int(insert, 1, 1 + i % 3);
            // SQLITE_TRANSIENT makes sqlite copy the text, since each QByteArray dies at the end
            // of the loop step.
            sqlite3_bind_text(insert, 2, date.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, tracking.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, yen.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 5, i % 7 == 0 ? 2 : 0);
            Check(sqlite3_step(insert), db);
            // The reset lets the statement run again; the next pass replaces every binding.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);

        screen = program->f_5_2;
        screen->show();
        // The pending events are handled here, so the first search's layout is finished before any
        // timing.
        screen->ResetAndSearch();
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the program and its database close before the
    // folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<MenuProgram> program;
    Tf_5_2* screen = nullptr;
};

// Made on first use; main() ends it while the application object still lives.
std::unique_ptr<History> shared;

// The history is built on the first call, before that benchmark's timing loop, so the fill is
// never measured.
History& Shared()
{
    if (!shared)
        shared = std::make_unique<History>();
    return *shared;
}

// Sets the filters, presses "検索" and draws the list as the screen shows it.
void SearchAndDraw(History& h, int kindIndex, bool byDay, benchmark::State& state)
{
    // Found by object name; a renamed widget comes back null here.
    auto* kind = h.screen->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    auto* day = h.screen->findChild<DayFilterEdit*>(QStringLiteral("DateEdit1"));
    auto* search = h.screen->findChild<QPushButton*>(QStringLiteral("Button1"));
    auto* list = h.screen->findChild<QListWidget*>(QStringLiteral("ListBox1"));
    // The filters are set once; each timed pass repeats the same search.
    kind->setCurrentIndex(kindIndex);
    if (byDay)
        day->SetDate(kListDay);
    else
        day->Clear();
    int rows = 0;
    for (auto _ : state) {
        // Each pass includes the search, the layout events and a grab of the list's viewport,
        // which forces it to be painted.
        search->click();
        QCoreApplication::processEvents(); // lays the rows out
        QImage frame = list->viewport()->grab().toImage();
        benchmark::DoNotOptimize(frame);
        rows = list->count();
    }
    // The count from the last pass, so the shown row count can be compared with the bare query's.
    state.counters["rows"] = rows;
}

void BM_ScreenSearchKindAndDay(benchmark::State& state)
{
    SearchAndDraw(Shared(), 3, true, state);
}

void BM_ScreenSearchEverything(benchmark::State& state)
{
    SearchAndDraw(Shared(), 0, false, state);
}

// Prepared once, outside the timing. Each pass binds again and reads every column as text, so the
// text conversion is paid as the screen pays it.
void BM_BareQueryKindAndDay(benchmark::State& state)
{
    History& h = Shared();
    sqlite3* db = nullptr;
    Check(sqlite3_open(h.program->d_settlement->DatabasePath().toUtf8().constData(), &db), db);
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db,
              "select * from settlement where 1=1 and settlement_type = ? and settlement_date like ? escape '\\' "
              "order by seq_no asc",
              -1, &select, nullptr),
        db);
    int rows = 0;
    for (auto _ : state) {
        sqlite3_bind_int(select, 1, 3);
        // SQLITE_STATIC is enough for a string literal, which outlives the statement.
        sqlite3_bind_text(select, 2, "2022/11/24%", -1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(select); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(select, c));
            ++rows;
        }
        // The reset rewinds the statement for the next pass; with the history above each pass
        // reads 333 rows.
        sqlite3_reset(select);
    }
    state.counters["rows"] = rows;
    sqlite3_finalize(select);
    sqlite3_close(db);
}

// The unfiltered list's rows as the store reads them, without the screen.
void BM_StoreSelectEverything(benchmark::State& state)
{
    History& h = Shared();
    // The whole returned list is handed to DoNotOptimize, so it is built on every pass.
    for (auto _ : state)
        benchmark::DoNotOptimize(h.program->d_settlement->SelectHistory(0, QString()));
}

// Benchmarks run in this order, so the bare query is the one that builds the shared history.
BENCHMARK(BM_BareQueryKindAndDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenSearchKindAndDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSelectEverything)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenSearchEverything)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The history holds widgets, so it is destroyed here while the QApplication still exists.
    shared.reset();
    return 0;
}
