// The CSV files at scale: 10,000 people imported and exported, 100,000 stays imported.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include "bench/support/BenchDatabase.h"
#include "main/register/PeopleCsv.h"
#include "main/settings/InOutImport.h"
#include "platform/text/cp932.h"
#include "main/data/RawSql.h"

namespace {

// The import files hold 10,000 people, but only the first 2,000 IDs get stays (see the stays
// loop), so the stays import finds each of its people in the register.
constexpr int kPeople = 10000;
constexpr int kStays = 100000;

// This is set once by Setup and read by every benchmark, so all of them use the same people.csv,
// stays.csv and database in one process.
QString folder;

// Writes the text as CP932 bytes over whatever the file held before, so each run of the process
// starts from freshly written import files.
void write(const QString& path, const QString& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(kv::text::toCp932Lossy(text));
}

// Six-digit zero-padded IDs: 42 gives "P000042".
QString id(int p) { return QString("P%1").arg(p, 6, 10, QChar('0')); }

// Built once per process: the static pointer makes later calls return the same database with its
// rows. The old csv.db is removed first, so a process never starts from an earlier run's rows.
kp::Database& Setup() {
    static kp::Database* db = nullptr;
    if (db) return *db;
    folder = kpbench::BenchFolder();
    QDir(folder).mkpath("data");
    QFile::remove(folder + "/data/csv.db");
    QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"), folder + "/Label.ini");
    db = &kpbench::OpenBenchDatabase(folder, folder + "/data/csv.db", [] { return QDateTime::currentDateTime(); });
    kpbench::CreateBenchTables(*db);
    kp::EnsureIndexes(*db);
    kp::LoadLabelIni();
    // There are 20 departments, D00 to D19, matching the p % 20 department of each person row.
    for (int d = 0; d < 20; ++d)
        kp::RawSql(*db).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', ?, ?)",
                    {QString("D%1").arg(d, 2, 10, QChar('0')), QString("表組 %1").arg(d)});
    kp::RawSql(*db).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('TARGET', '00001', '学習', '')");
    kp::RawSql(*db).execute("UPDATE Ini SET value1 = '60' WHERE KEY1 = 'STAMP' AND KEY2 = 'TIME'");
    QString people;
    // For p = 42 the row is "P000042,表田 太郎 42,D02,...,2010/4/15,...": the department is 42 % 20 =
    // 2 and the day is 42 % 28 + 1 = 15. The label text alternates between odd and even p.
    for (int p = 0; p < kPeople; ++p)
        people += QString("%1,表田 太郎 %2,D%3,,ひょうだ,p%2@example.jp,2010/4/%4,%5,東京都港区 %2,03-1234-5678,,"
                          "メモ,,,12,3.5,%6,様,前,%7\r\n")
                      .arg(id(p)).arg(p).arg(p % 20, 2, 10, QChar('0')).arg(p % 28 + 1)
                      .arg(kp::LabelText(p % 2 ? 21 : 16), kp::LabelText(182)).arg(p % 50);
    write(folder + "/people.csv", people);
    QString stays;
    // Each block of 2,000 stays is one day, with each of P000000 to P001999 once. Days fold into
    // 28-day months, so the 50 days run through January and February 2020.
    for (int s = 0; s < kStays; ++s) {
        const int day = s / 2000;
        // For s = 61234: day 30 gives 2020/2/3, and the times are 9:34 in and 17:58:30 out, since
        // 428638 % 60 = 58.
        stays += QString("%1,2020/%2/%3 9:%4,2020/%2/%3 17:%5:30,1\r\n")
                     .arg(id(s % 2000)).arg(day / 28 + 1).arg(day % 28 + 1).arg(s % 60).arg((s * 7) % 60);
    }
    write(folder + "/stays.csv", stays);
    return *db;
}

void BM_ImportPeople(benchmark::State& state) {
    kp::Database& db = Setup();
    for (auto _ : state) {
        // The table is emptied outside the timing, so each timed import starts from an empty
        // table.
        state.PauseTiming();
        kp::RawSql(db).execute("DELETE FROM personal");
        state.ResumeTiming();
        const kp::Outcome o = kp::PeopleCsv(db, kp::Depts{{}, {}, true}).Import(folder + "/people.csv", false, false);
        if (!o.done) {
            state.SkipWithError(o.messages.join(' ').toUtf8().constData());
            // Leaves the loop at once, so no further import runs after an error.
            break;
        }
    }
    // This checks the last import stored all 10,000 rows.
    if (kp::RawSql(db).query("SELECT ID FROM personal").size() != kPeople) state.SkipWithError("not every person stored");
}
BENCHMARK(BM_ImportPeople)->Unit(benchmark::kMillisecond);

void BM_ReplacePeople(benchmark::State& state) {
    kp::Database& db = Setup();
    for (auto _ : state) {
        // Nothing is deleted between iterations, so each import meets the rows the last one
        // stored.
        const kp::Outcome o = kp::PeopleCsv(db, kp::Depts{{}, {}, true}).Import(folder + "/people.csv", false, true);
        if (!o.done) {
            state.SkipWithError(o.messages.join(' ').toUtf8().constData());
            break;
        }
    }
}
BENCHMARK(BM_ReplacePeople)->Unit(benchmark::kMillisecond);

void BM_ExportPeople(benchmark::State& state) {
    kp::Database& db = Setup();
    kp::PeopleRegister reg(db);
    reg.LoadDepartments("ADMIN");
    // Rows are read once, outside the timing. If nothing was imported earlier in this process, the
    // benchmark is skipped.
    const std::vector<QStringList> rows = reg.Search({}, {}, {});
    if (rows.size() != kPeople) state.SkipWithError("people missing: run the import first");
    for (auto _ : state) {
        const kp::Outcome o = kp::PeopleCsv::Export(folder + "/out.csv", kp::PeopleRegister::Titles(), rows,
                                                    [](const QString&) { return true; });
        if (!o.done) state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportPeople)->Unit(benchmark::kMillisecond);

void BM_ImportStays(benchmark::State& state) {
    kp::Database& db = Setup();
    // The stays' people, when this benchmark runs alone.
    if (kp::RawSql(db).query("SELECT ID FROM personal").size() != kPeople)
        kp::PeopleCsv(db, kp::Depts{{}, {}, true}).Import(folder + "/people.csv", false, true);
    for (auto _ : state) {
        state.PauseTiming();
        kp::RawSql(db).execute("DELETE FROM inout");
        state.ResumeTiming();
        const kp::Outcome o = kp::InOutImport(db).Import(folder + "/stays.csv", false, false);
        if (!o.done) {
            state.SkipWithError(o.messages.join(' ').toUtf8().constData());
            break;
        }
    }
    // The count comes back as text, so it is compared with 100,000 written as text.
    if (kp::RawSql(db).query("SELECT count(*) FROM inout").text(0, 0) != QString::number(kStays))
        state.SkipWithError("not every stay stored");
}
// Only two runs, since each one stores 100,000 rows.
BENCHMARK(BM_ImportStays)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    kp::CloseDbConnection();
    return 0;
}
