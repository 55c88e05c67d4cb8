// Time of the stay report on a database of station size: 2,000 people in 10 departments and
// 1,000,000 stays over about five years (one every 158 seconds), one stay in twenty with an
// absence. The report runs through the screen as the administrator (every department, memo
// columns 1 and 3), from Command2 to the filled grid; the CSV file is written from that grid.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTableView>
#include <cstdio>

#include "bench/support/BenchDatabase.h"
#include "main/data/DateText.h"
#include "main/records/report/FormReport.h"
#include "main/shell/MsgBox.h"
#include "main/data/RawSql.h"

namespace {

constexpr int kPeople = 2000;
constexpr int kDepts = 10;
constexpr int kStays = 1000000;
const QDateTime kNow(QDate(2026, 12, 14), QTime(8, 0, 0));

void makeDatabase() {
    // KELVARA_BENCH_DIR=<folder> keeps the database there and reuses it on the next run.
    const QString folder = kpbench::BenchFolder();
    const QString file = folder + "/report.db";
    const bool reuse = QFile::exists(file);
    QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"), folder + "/Label.ini");
    kp::Database& db = kpbench::OpenBenchDatabase(folder, file, [] { return kNow; });
    kp::LoadLabelIni();
    kp::Session().LoginCode = QStringLiteral("ADMIN");
    kp::SetMsgBoxHandler([](const QString& text, kp::MsgButtons) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return int(QMessageBox::Ok);
    });
    if (reuse) {
        kp::EnsureIndexes(db);
        return;
    }
    kpbench::CreateBenchTables(db);
    kp::RawSql(db).execute("UPDATE Ini SET value1 = '15M' WHERE KEY1 = 'DATA' AND KEY2 = 'TIMEUNIT'");
    kpbench::FillRegisterAndStays(db, {kPeople, kDepts, kStays, kNow, 12, 20});
}

void fill(kp::FormReport& form, const QDate& from, const QDate& to) {
    form.Combo1->setCurrentText(from.toString("yy/MM/dd"));
    form.Combo2->setCurrentText(to.toString("yy/MM/dd"));
    form.Check1[0]->setChecked(true);
    form.Check1[2]->setChecked(true);
    form.Command2_Click();
}

void report(benchmark::State& state, int months) {
    kp::FormReport form;
    const QDate to(2026, 11, 30);
    const QDate from = to.addMonths(-months).addDays(1);
    for (auto _ : state) fill(form, from, to);
    state.counters["rows"] = form.MSFlexGrid1->model()->rowCount();
}

void csv(benchmark::State& state, int months) {
    kp::FormReport form;
    const QDate to(2026, 11, 30);
    fill(form, to.addMonths(-months).addDays(1), to);
    const QString path = kpbench::BenchFolder() + "/report.csv";
    form.SaveFileDialog = [&] { return path; };
    kp::SetMsgBoxHandler([](const QString&, kp::MsgButtons) { return int(QMessageBox::Ok); });
    for (auto _ : state) form.Command3_Click();
    state.counters["rows"] = form.MSFlexGrid1->model()->rowCount();
    state.counters["bytes"] = QFile(path).size();
}

void BM_MonthReport(benchmark::State& state) { report(state, 1); }
void BM_YearReport(benchmark::State& state) { report(state, 12); }
void BM_MonthCsv(benchmark::State& state) { csv(state, 1); }
void BM_YearCsv(benchmark::State& state) { csv(state, 12); }
BENCHMARK(BM_MonthReport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_YearReport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MonthCsv)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_YearCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    makeDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kp::CloseDbConnection();
    return 0;
}
