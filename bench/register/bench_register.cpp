// The people screen's search with 20,000 people in 200 departments, as the administrator: empty
// keys (every person into the grid) and a name key.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include "bench/support/BenchDatabase.h"
#include "main/register/FormPersonal.h"
#include "main/data/RawSql.h"

namespace {

// Kept across benchmarks so the database is built once. It is reset in main while the application
// still exists.
std::unique_ptr<kp::FormPersonal> form;

kp::FormPersonal& Screen() {
    if (form) return *form;
    const QString folder = kpbench::BenchFolder();
    QDir(folder).mkpath("data");
    // The old database is removed, so every process fills the same 200 departments and 20,000
    // people.
    QFile::remove(folder + "/data/kelvara.db");
    QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"), folder + "/Label.ini");
    kp::Database& db = kpbench::OpenBenchDatabase(folder, folder + "/data/kelvara.db", [] { return QDateTime::currentDateTime(); });
    kpbench::CreateBenchTables(db);
    kp::EnsureIndexes(db);
    kp::LoadLabelIni();
    // All 20,200 inserts commit as one transaction, not one commit per row.
    kp::Transaction tx(db);
    for (int d = 0; d < 200; ++d)
        kp::RawSql(db).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', ?, ?)",
                   {QString("D%1").arg(d, 3, 10, QChar('0')), QString("Group %1").arg(d)});
    // For p = 1234 the row is P001234, "Person 1234", department D034 (1234 % 200 = 34).
    for (int p = 0; p < 20000; ++p)
        kp::RawSql(db).execute("INSERT INTO personal (ID, Name, Dept, Sex, MailSend, stamp) VALUES (?, ?, ?, 'x', 'y', 0)",
                   {QString("P%1").arg(p, 6, 10, QChar('0')), QString("Person %1").arg(p),
                    QString("D%1").arg(p % 200, 3, 10, QChar('0'))});
    tx.commit();
    // This is set before the form is made, as the searches run as the administrator.
    kp::Session().LoginCode = "ADMIN";
    form = std::make_unique<kp::FormPersonal>();
    return *form;
}

void BM_SearchEverybody(benchmark::State& state) {
    kp::FormPersonal& form = Screen();
    form.ID_Key->clear();
    form.Name_Key->clear();
    for (auto _ : state) form.Command2_Click();
    // 20,002 is all 20,000 people plus two further grid rows.
    if (form.GridRows() != 20002) state.SkipWithError("not every person listed");
}
BENCHMARK(BM_SearchEverybody)->Unit(benchmark::kMillisecond);

void BM_SearchByName(benchmark::State& state) {
    kp::FormPersonal& form = Screen();
    form.ID_Key->clear();
    form.Name_Key->setText("Person 1234");
    for (auto _ : state) form.Command2_Click();
    // Thirteen is two further rows plus eleven people: Person 1234 and Person 12340 to 12349, all
    // below 20,000.
    if (form.GridRows() != 13) state.SkipWithError("wrong rows");
}
BENCHMARK(BM_SearchByName)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    form.reset();  // before the application goes
    kp::CloseDbConnection();
    return 0;
}
