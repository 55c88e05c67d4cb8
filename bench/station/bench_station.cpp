// The station's typed pass at scale, against the floor of one committed write on the same disk.
// Sizes: --people=N and --stays=N (or KELVARA_BENCH_PEOPLE, KELVARA_BENCH_STAYS; 1M stays and
// 2,000 people unless given), e.g. `bench_station --stays=5M`. The database of a size is made
// once into the cache folder (KELVARA_BENCH_DIR, else bench-cache in the build folder) and reused.
//
// - BM_CommitFloor: one indexed row changed and committed (WAL, synchronous FULL): the flush.
// - BM_TypedPass/growing_day: one typed pass after another, through the screen (code in Text1,
//   Command2, the decision, the recorded row, the history grid and the present count); the
//   day's history grows by every entry.
// - BM_TypedPass/fixed_history: exits only, each stay reopened outside the timing, so the
//   history keeps its size.
// - BM_TypedPass/after_quiet: one pass after each quiet moment of the door, when the log has
//   been written into the database and emptied (the checkpoint the connection runs kQuietMs after
//   the last write); checkpoint_median_ms is what that checkpoint takes on the program's thread.
// - BM_Parts: the reads and the write of a pass on their own.
// - BM_StartUpIdCheck: the look at every start for IDs an older version stored in full width
//   (EnsureUniquePersonIds with none to change), which every start pays.
// Each pass reports its median and 99th percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <random>

#include "bench/support/BenchDatabase.h"
#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/Database.h"
#include "main/data/FirstRow.h"
#include "main/data/DateText.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/data/Schema.h"
#include "main/station/FormInOut.h"
#include "main/station/Sound.h"
#include "main/data/RawSql.h"

namespace {

int g_people = 2000;
long long g_stays = 1000000;
const QDateTime kEnd(QDate(2026, 12, 14), QTime(8, 0, 0));
QDateTime g_now = kEnd;

struct Prompts : kp::StationPrompts {
    bool CheckMsg(const QString&) override { return true; }
    std::optional<kp::Value> SelectTarget() override { return kp::Value(QStringLiteral("Study")); }
    std::optional<QString> SelectCMethod() override { return QStringLiteral("001"); }
    void ShowFull() override {}
};
struct Silent : kp::SoundPlayer {
    void play(const QString&) override {}
};
struct NoMail : kp::InOutMailer {
    kp::Value send(const QString&, const QString&, const kp::Value&, const kp::Value&) override { return kp::Value(0); }
    kp::Value sendAt(const QString&, const QString&, const kp::Value&, const kp::Value&, const QDateTime&) override {
        return kp::Value(0);
    }
};

void Percentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// Starts each benchmark from the same rows and the same clock.
void Reset() {
    g_now = kEnd;
    kpbench::ReopenLastHalfDay(kp::Db(), kEnd);
}

void BM_CommitFloor(benchmark::State& state) {
    std::vector<double> ms;
    QElapsedTimer t;
    int n = 0;
    for (auto _ : state) {
        t.start();
        // One more than the stored value: the row changes in this run and in every later run on
        // the same database, so the commit has a page to write and flush.
        ++n;
        kp::RawSql(kp::Db()).execute(QStringLiteral("UPDATE personal SET stamp = stamp + 1 WHERE ID = ?"), {kpbench::PersonId(1 + n % g_people)});
        const double elapsed = t.nsecsElapsed() / 1e6;
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
    }
    Percentiles(state, ms);
}

struct Station {
    Prompts prompts;
    Silent sound;
    NoMail mail;
    kp::FormInOut form;
    Station() {
        form.setServices(&prompts, &sound, &mail);
        form.Form_Load();
    }
    double pass(const QString& id) {
        form.Text1->setText(id + QLatin1Char('0'));  // unticked box: a check digit
        QElapsedTimer t;
        t.start();
        form.Command2_Click();
        return t.nsecsElapsed() / 1e6;
    }
};

void BM_TypedPass(benchmark::State& state) {
    Reset();
    const bool fixed = state.range(0) == 1;
    const bool afterQuiet = state.range(0) == 2;
    std::vector<double> checkpointMs;
    Station s;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> who(1, g_people);
    // For the fixed history: the people inside, each with the entry time of the stay.
    const kp::Rows inside = kp::RawSql(kp::Db()).query(QStringLiteral("SELECT id, max(in_date) FROM inout WHERE out_date IS NULL GROUP BY id"));
    const int historyBefore = s.form.history()->rowCount() - 1;
    std::vector<double> ms;
    size_t k = 0;
    for (auto _ : state) {
        g_now = g_now.addSecs(3);
        const size_t row = k++ % inside.size();
        const QString id = fixed ? inside.text(row, 0) : kpbench::PersonId(who(rng));
        if (afterQuiet) {
            QElapsedTimer t;
            t.start();
            kp::Db().checkpoint();
            checkpointMs.push_back(t.nsecsElapsed() / 1e6);
        }
        const double elapsed = s.pass(id);
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
        if (fixed) {
            state.PauseTiming();
            kp::RawSql(kp::Db()).execute(QStringLiteral("UPDATE inout SET out_date = NULL WHERE id = ? AND in_date = ?"),
                             {id, inside.text(row, 1)});
            state.ResumeTiming();
        }
    }
    Percentiles(state, ms);
    if (!checkpointMs.empty()) {
        std::sort(checkpointMs.begin(), checkpointMs.end());
        state.counters["checkpoint_median_ms"] = checkpointMs[checkpointMs.size() / 2];
    }
    state.counters["history_rows_before"] = historyBefore;
    state.counters["history_rows_after"] = s.form.history()->rowCount() - 1;
}

// The parts of a pass, for finding where its time goes.
void BM_Parts(benchmark::State& state) {
    Reset();
    Station s;
    const int part = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        const QString id = kpbench::PersonId(1 + (i++ % g_people));
        switch (part) {
        case 0: benchmark::DoNotOptimize(kp::QueryFirstRow(kp::Db(), kp::GetSQL(kp::StmtStaysOfPerson, id))); break;
        case 1: benchmark::DoNotOptimize(kp::Db().query(kp::GetSQL(kp::StmtPersonWithDeptName, id))); break;
        case 2: benchmark::DoNotOptimize(kp::Db().query(kp::GetSQL(kp::StmtHistory, kp::Moment{kp::Now()}, 1))); break;
        case 3: benchmark::DoNotOptimize(kp::Db().query(kp::GetSQL(kp::StmtCountPresent))); break;
        case 4: s.form.DspHistory(); break;
        case 5: {
            kp::Transaction tx(kp::Db());
            kp::Db().execute(kp::GetSQL(kp::StmtAddPersonStamp, id, 1));  // one point: the row changes
            tx.commit();
            break;
        }
        }
    }
    state.SetLabel(QStringList{"latest stay of a person (12)", "person (3)", "history (33)", "count (35)",
                               "DspHistory", "one committed write"}[part].toStdString());
}

void BM_StartUpIdCheck(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kp::EnsureUniquePersonIds(kp::Db()));
}

}  // namespace

BENCHMARK(BM_StartUpIdCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommitFloor)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedPass)->ArgName("fixed_history")->Arg(1)->Arg(0)->UseManualTime()->Iterations(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedPass)->Name("BM_TypedPass/after_quiet")->Arg(2)->UseManualTime()->Iterations(500)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parts)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    g_people = static_cast<int>(kpbench::SizeArgument(argc, argv, "people", "KELVARA_BENCH_PEOPLE", 2000));
    g_stays = kpbench::SizeArgument(argc, argv, "stays", "KELVARA_BENCH_STAYS", 1000000);
    QApplication app(argc, argv);
    QString folder = qEnvironmentVariable("KELVARA_BENCH_DIR");
    if (folder.isEmpty()) folder = QStringLiteral(KELVARA_BENCH_CACHE);
    const QString file = folder + QStringLiteral("/station-%1p-%2s.db").arg(g_people).arg(g_stays);
    kpbench::OpenStationDatabase(folder, file, g_people, g_stays, kEnd, [] { return g_now; });
    kp::RawSql(kp::Db()).execute(QStringLiteral("UPDATE Ini SET value1 = '0' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'INTERVAL'"));
    std::fprintf(stderr, "%d people, %lld stays\n", g_people, g_stays);
    benchmark::AddCustomContext("people", std::to_string(g_people));
    benchmark::AddCustomContext("stays", std::to_string(g_stays));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
