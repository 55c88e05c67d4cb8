// The presence list on a database of station size: 2,000 people in ten departments and 1,000,000
// closed stays over about five years (one every 158 seconds).
// - BM_MonthGrid: the search of one month of all departments, from the button to a filled grid.
// - BM_MassExit: 500 people present; the mass exit from the button (question answered Yes, OUT
//   mails through a fake) to the list searched again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "bench/support/BenchDatabase.h"
#include "main/data/DateText.h"
#include "main/data/InOutMailer.h"
#include "main/records/presence/FormZaiseki.h"
#include "main/shell/MsgBox.h"
#include "main/data/RawSql.h"

namespace {

constexpr int kPeople = 2000;
constexpr int kStays = 1000000;
constexpr int kPresent = 500;
const QDateTime kStart(QDate(2026, 12, 14), QTime(8, 0, 0));

QDateTime g_now = kStart;

struct NoMail : kp::InOutMailer {
    kp::Value send(const QString&, const QString&, const kp::Value&, const kp::Value&) override { return kp::Value(0); }
    kp::Value sendAt(const QString&, const QString&, const kp::Value&, const kp::Value&, const QDateTime&) override {
        return kp::Value(0);
    }
};

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

void makeDatabase() {
    const QString folder = kpbench::BenchFolder();
    const bool reuse = QFile::exists(folder + "/presence.db");
    QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"), folder + "/Label.ini");
    kp::Database& db = kpbench::OpenBenchDatabase(folder, folder + "/presence.db", [] { return g_now; });
    kp::LoadLabelIni();
    if (reuse) {
        kp::RawSql(db).execute("DELETE FROM inout WHERE in_date >= ?", {kp::CanonicalDateTime(kStart)});
        return;
    }
    kpbench::CreateBenchTables(db);
    kp::RawSql(db).execute("UPDATE Ini SET value1 = '1' WHERE KEY1 = 'INFORMATION' AND KEY2 = 'MAIL'");
    // Every stay closed before the benchmark's start.
    kpbench::FillRegisterAndStays(db, {kPeople, 10, kStays, kStart.addSecs(-480 * 60)});
}

void login() {
    kp::Session().LoginCode = QStringLiteral("ADMIN");
    kp::Session().MaintenanceRight = true;
    kp::SetMsgBoxHandler([](const QString&, kp::MsgButtons) { return int(QMessageBox::Yes); });
}

void BM_MonthGrid(benchmark::State& state) {
    login();
    NoMail mail;
    kp::FormZaiseki form(nullptr, &mail);
    form.Text1[0]->setText(QStringLiteral("2026"));
    form.Text2->setText(QStringLiteral("11"));
    form.Text3->clear();
    form.Text4->clear();
    form.Text5->clear();
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        form.Command2->click();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["rows"] = form.GridRows() - 1;
}
BENCHMARK(BM_MonthGrid)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_MassExit(benchmark::State& state) {
    login();
    NoMail mail;
    kp::FormZaiseki form(nullptr, &mail);
    QElapsedTimer t;
    int listed = 0;
    for (auto _ : state) {
        // 500 people came in during the last hours and are still here.
        g_now = g_now.addSecs(86400);
        {
            kp::Transaction tx(kp::Db());
            for (int i = 1; i <= kPresent; ++i)
                kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, NULL, 'Hall', 0, '')",
                                 {kpbench::PersonId(i * 4), kp::CanonicalDateTime(g_now.addSecs(-i * 30))});
            tx.commit();
        }
        t.start();
        form.Command4->click();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        listed = form.GridRows() - 1;
        const int open = static_cast<int>(kp::RawSql(kp::Db()).query("SELECT count(*) FROM inout WHERE out_date IS NULL")[0][0].toNumber());
        check(open == 0, "every present person signed out");
    }
    state.counters["rows"] = listed;
}
BENCHMARK(BM_MassExit)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    makeDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kp::SetMsgBoxHandler({});
    return 0;
}
