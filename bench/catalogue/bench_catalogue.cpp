// Median times of the catalogue's statements on a database of station size: 2,000 people in 40
// departments and 1,000,000 stays over five years. Each timing builds the statement, runs it on
// the connection and reads every row, as the screens do.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/DateText.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/data/Schema.h"
#include "bench/support/BenchDatabase.h"
#include "main/data/RawSql.h"

namespace {

int kPeople = 2000;  // --people=N or KELVARA_BENCH_PEOPLE
constexpr int kDepts = 40;
int kStays = 1000000;  // --stays=N or KELVARA_BENCH_STAYS
const QDateTime kNow(QDate(2026, 12, 14), QTime(12, 0, 0));

QDateTime g_now = kNow;
kp::Depts g_allDepts;

QString personId(int i) { return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')); }
QString deptCode(int i) { return QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')); }

// Stays follow each other about every 158 seconds over five years, each of a random person and
// 20 minutes to 8 hours long; those of the last half day are still open. One stay in ten has a
// step-out; every person has a message, one in four of them unread.
void makeDatabase() {
    const QString folder = kpbench::BenchFolder();
    const QString file = folder + QStringLiteral("/bench-kelvara.db");
    QFile::remove(file);
    QFile::remove(file + "-wal");
    QFile::remove(file + "-shm");
    kp::Database& db = kpbench::OpenBenchDatabase(folder, file, [] { return g_now; });
    kpbench::CreateBenchTables(db);
    kp::RawSql(db).execute(QStringLiteral("PRAGMA cache_size = -262144"));  // the load stays in memory until its commit

    QElapsedTimer timer;
    timer.start();
    std::mt19937 rng(20261214);
    {
        kp::Transaction tx(db);
        for (int d = 1; d <= kDepts; ++d) db.execute(kp::GetSQL(kp::StmtInsertDept, deptCode(d), QStringLiteral("Dept %1").arg(d)));
        auto person = kp::RawSql(db).repeated(QStringLiteral(
            "INSERT INTO personal (ID, Name, Name2, Mail, Birthday, Sex, Addr, Tel, Tel2, Memo1, Memo2, Memo3, Memo4, "
            "Memo5, MailSend, Dept, title, bora, stamp) VALUES (?, ?, '', '', NULL, '', '', '', '', ?, '', '', ?, NULL, "
            "'', ?, '', '', 0)"));
        for (int i = 1; i <= kPeople; ++i)
            person.execute({personId(i), QStringLiteral("Person %1").arg(i), QStringLiteral("memo %1").arg(i), i,
                            deptCode(1 + (i - 1) % kDepts)});

        auto stay = kp::RawSql(db).repeated(QStringLiteral(
            "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, ?, ?, ?)"));
        auto leave = kp::RawSql(db).repeated(QStringLiteral(
            "INSERT INTO leave (id, in_date, leave_in_date, leave_out_date, leave_time) VALUES (?, ?, ?, ?, ?)"));
        const QDateTime nowUtc(kNow.date(), kNow.time(), Qt::UTC);  // fast arithmetic, same texts
        const QDateTime first = nowUtc.addYears(-5);
        const qint64 span = first.secsTo(nowUtc);
        const QVariant null(QMetaType::fromType<QString>());
        const QString places[] = {QStringLiteral("Hall"), QStringLiteral("Lab"), QStringLiteral("Annex")};
        const QString purposes[] = {QString(), QStringLiteral("Study"), QStringLiteral("Meeting"),
                                    QStringLiteral("Lecture")};
        std::uniform_int_distribution<int> who(1, kPeople), minutes(20, 480), jitter(0, 59), pick(0, 11);
        for (int k = 0; k < kStays; ++k) {
            const QDateTime in = first.addSecs(span * k / kStays + jitter(rng));
            const int len = minutes(rng);
            const QDateTime out = in.addSecs(len * 60);
            const bool open = in.secsTo(nowUtc) < 12 * 3600;
            const QString id = personId(who(rng));
            const QString inText = kp::CanonicalDateTime(in);
            const int p = pick(rng);
            stay.execute({id, inText, open ? null : QVariant(kp::CanonicalDateTime(out)), places[p % 3],
                          open ? 0 : len / 30, purposes[p % 4]});
            if (k % 10 == 0) {
                const QDateTime stepOut = in.addSecs(len * 30);
                leave.execute({id, inText, kp::CanonicalDateTime(stepOut),
                               open ? null : QVariant(kp::CanonicalDateTime(stepOut.addSecs(600))), open ? 0 : 10});
            }
        }
        for (int i = 1; i <= kPeople; ++i) {
            g_now = kNow.addDays(-(i % 60));
            db.execute(kp::GetSQL(kp::StmtInsertMsg, kp::Moment{kp::Now()}, personId(i), QStringLiteral("message %1").arg(i), 18));
            if (i % 4) db.execute(kp::GetSQL(kp::StmtMarkMsgRead, kp::Moment{kp::Now()}, personId(i)));
        }
        g_now = kNow;
        tx.commit();
    }
    const qint64 loaded = timer.restart();
    kp::RawSql(db).execute(QStringLiteral("PRAGMA cache_size = -2000"));  // back to the connection's default
    kp::EnsureIndexes(db);
    std::fprintf(stderr, "database: %d people, %d departments, %d stays; rows %.1f s, indexes %.1f s\n", kPeople,
                 kDepts, kStays, loaded / 1000.0, timer.elapsed() / 1000.0);
    for (int d = 1; d <= kDepts; ++d) g_allDepts.codes << deptCode(d);
}

// A different person at each call, so that no timing reads one person's pages only.
QString nextPerson() {
    static int i = 0;
    i = i % kPeople + 1;
    return personId(i);
}

size_t rowsOf(const kp::Statement& st) { return kp::Db().query(st).size(); }

void BM_03_PersonWithDeptName(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rowsOf(kp::GetSQL(kp::StmtPersonWithDeptName, nextPerson())));
}
void BM_12_StaysOfPerson(benchmark::State& state) {
    size_t rows = 0;
    for (auto _ : state) rows = rowsOf(kp::GetSQL(kp::StmtStaysOfPerson, nextPerson()));
    state.counters["rows"] = static_cast<double>(rows);
}
void BM_13_InsertIn(benchmark::State& state) {
    for (auto _ : state) {
        g_now = g_now.addSecs(1);
        kp::Db().execute(kp::GetSQL(kp::StmtInsertIn, kp::Moment{kp::Now()}, nextPerson(), QStringLiteral("Hall"), kp::Value()));
    }
}
// Closes one stay, again and again: every run changes one row found by its key.
void BM_14_SetOut(benchmark::State& state) {
    const kp::Rows latest = kp::Db().query(kp::GetSQL(kp::StmtStaysOfPerson, QStringLiteral("P00007")));
    const QString in = latest.text(0, 1);
    int points = 0;
    for (auto _ : state) kp::Db().execute(kp::GetSQL(kp::StmtSetOut, kp::Moment{kp::Now()}, QStringLiteral("P00007"), in, ++points % 10));
}
void BM_32_AddPersonStamp(benchmark::State& state) {
    for (auto _ : state) kp::Db().execute(kp::GetSQL(kp::StmtAddPersonStamp, nextPerson(), 2));
}
// A one-row change of a small table: what the flush of a commit costs on this disk by itself.
// The value differs at every run, so the page really changes and reaches the disk.
void BM_00_CommitBaseline(benchmark::State& state) {
    int n = 0;
    for (auto _ : state)
        kp::RawSql(kp::Db()).execute(QStringLiteral("UPDATE Ini SET note = ? WHERE KEY1 = 'SYSTEM' AND KEY2 = 'NAME1'"),
                         {QString::number(++n)});
}
void BM_33_HistoryOneDay(benchmark::State& state) {
    size_t rows = 0;
    for (auto _ : state) rows = rowsOf(kp::GetSQL(kp::StmtHistory, kp::Moment{kp::Now()}, 1));
    state.counters["rows"] = static_cast<double>(rows);
}
void BM_35_CountPresent(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rowsOf(kp::GetSQL(kp::StmtCountPresent)));
}
void BM_43_LeavesOfStay(benchmark::State& state) {
    const kp::Rows latest = kp::Db().query(kp::GetSQL(kp::StmtStaysOfPerson, QStringLiteral("P00011")));
    std::vector<QString> ins;
    for (size_t i = 0; i < latest.size(); ++i) ins.push_back(latest.text(i, 1));
    size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rowsOf(kp::GetSQL(kp::StmtLeavesOfStay, QStringLiteral("P00011"), ins[k++ % ins.size()])));
}
void BM_16_PresenceMonth(benchmark::State& state, const char* month) {
    size_t rows = 0;
    for (auto _ : state) rows = rowsOf(kp::GetSQL(kp::StmtPresenceAt, g_allDepts, month, "1"));
    state.counters["rows"] = static_cast<double>(rows);
}
void BM_17_PresentNow(benchmark::State& state) {
    size_t rows = 0;
    for (auto _ : state) rows = rowsOf(kp::GetSQL(kp::StmtPresentNow, g_allDepts, kp::CanonicalDateTime(kNow)));
    state.counters["rows"] = static_cast<double>(rows);
}
void BM_19_ReportMonth(benchmark::State& state) {
    const kp::ReportFields month{QStringLiteral("26/11/01"), QStringLiteral("26/11/30"), {true, false, false, true, false}};
    size_t rows = 0;
    for (auto _ : state) rows = rowsOf(kp::GetSQL(kp::StmtStayReport, month, g_allDepts));
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

#define STATION(fn) BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)
#define LIST(...) \
    BENCHMARK_CAPTURE(__VA_ARGS__)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

// Reads first, so that the stays the writes add do not change what the reads find.
STATION(BM_03_PersonWithDeptName);
STATION(BM_12_StaysOfPerson);
STATION(BM_33_HistoryOneDay);
STATION(BM_35_CountPresent);
STATION(BM_43_LeavesOfStay);
LIST(BM_16_PresenceMonth, last_month, "2026/11");
LIST(BM_16_PresenceMonth, month_in_the_middle, "2024/06");
LIST(BM_16_PresenceMonth, first_full_month, "2022/01");
STATION(BM_17_PresentNow);
BENCHMARK(BM_19_ReportMonth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// Each write commits on its own: the time includes the flush to disk that synchronous=FULL asks for.
STATION(BM_00_CommitBaseline)->Iterations(200);
STATION(BM_13_InsertIn)->Iterations(200);
STATION(BM_14_SetOut)->Iterations(200);
STATION(BM_32_AddPersonStamp)->Iterations(200);

int main(int argc, char** argv) {
    kPeople = static_cast<int>(kpbench::SizeArgument(argc, argv, "people", "KELVARA_BENCH_PEOPLE", kPeople));
    kStays = static_cast<int>(kpbench::SizeArgument(argc, argv, "stays", "KELVARA_BENCH_STAYS", kStays));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    makeDatabase();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kp::CloseDbConnection();
    return 0;
}
