// Median time of one typed pass at the station on a database of station size: 2,000 people and
// 1,000,000 stays over about five years (one every 158 seconds, the last half day still open).
// Each pass runs through the screen: the code in Text1, Command2, the decision, the recorded
// row, the history grid refilled and the present count read. Dialogs, sound and mail are fakes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "bench/support/BenchDatabase.h"
#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/DateText.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/data/Schema.h"
#include "main/station/FormInOut.h"
#include "main/station/Sound.h"

namespace {

constexpr int kPeople = 2000;
constexpr int kStays = 1000000;
constexpr int kGapSeconds = 158;
const QDateTime kStart(QDate(2026, 12, 14), QTime(8, 0, 0));

QDateTime g_now = kStart;

QString personId(int i) { return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')); }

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
};

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::exit(1);
    }
}

void makeDatabase() {
    // KELVARA_BENCH_DIR=<folder> keeps the database there and reuses it on the next run.
    const QString folder = kpbench::BenchFolder();
    const bool reuse = QFile::exists(folder + "/kelvara.db");
    QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"), folder + "/Label.ini");
    kp::Database& db = kpbench::OpenBenchDatabase(folder, folder + "/kelvara.db", [] { return g_now; });
    if (reuse) {
        db.execute("DELETE FROM inout WHERE in_date >= ?", {kp::CanonicalDateTime(kStart)});
        db.execute("UPDATE inout SET out_date = NULL WHERE in_date >= ?",
                   {kp::CanonicalDateTime(kStart.addSecs(-12 * 3600))});
        kp::LoadLabelIni();
        return;
    }
    kpbench::CreateBenchTables(db);
    kp::LoadLabelIni();

    QElapsedTimer timer;
    timer.start();
    std::mt19937 rng(20261214);
    {
        kp::Transaction tx(db);
        db.execute("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', 'Hall', '')");
        db.execute("UPDATE Ini SET value1 = '0' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'INTERVAL'");
        QSqlQuery person(db.handle());
        check(person.prepare("INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES (?, ?, 'D1', '', '', 0)"),
              "prepare");
        for (int i = 1; i <= kPeople; ++i) {
            person.addBindValue(personId(i));
            person.addBindValue(QStringLiteral("Person %1").arg(i));
            check(person.exec(), "person");
        }
        QSqlQuery stay(db.handle());
        check(stay.prepare("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, 'Hall', ?, 'Study')"),
              "prepare");
        std::uniform_int_distribution<int> who(1, kPeople), length(20, 480);
        const QDateTime first = kStart.addSecs(-qint64(kStays) * kGapSeconds);
        for (int k = 0; k < kStays; ++k) {
            const QDateTime in = first.addSecs(qint64(k) * kGapSeconds);
            const QDateTime out = in.addSecs(qint64(length(rng)) * 60);
            const bool open = in.secsTo(kStart) < 12 * 3600;
            stay.addBindValue(personId(who(rng)));
            stay.addBindValue(kp::CanonicalDateTime(in));
            stay.addBindValue(open ? QVariant(QMetaType::fromType<QString>()) : QVariant(kp::CanonicalDateTime(out)));
            stay.addBindValue(open ? 0 : 3);
            check(stay.exec(), "stay");
        }
        tx.commit();
    }
    kp::EnsureIndexes(db);
    db.execute(QStringLiteral("ANALYZE"));
    db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));  // a station's steady state: a short log
    std::fprintf(stderr, "database of %d people and %d stays made in %.1f s\n", kPeople, kStays,
                 timer.elapsed() / 1000.0);
}

void BM_TypedPass(benchmark::State& state) {
    Prompts prompts;
    Silent sound;
    NoMail mail;
    kp::FormInOut form;
    form.setServices(&prompts, &sound, &mail);
    form.Form_Load();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> who(1, kPeople);
    std::vector<double> ms;
    QElapsedTimer t;
    for (auto _ : state) {
        g_now = g_now.addSecs(3);
        form.Text1->setText(personId(who(rng)) + QLatin1Char('0'));  // unticked box: a check digit
        t.start();
        form.Command2_Click();
        const double elapsed = t.nsecsElapsed() / 1e6;
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
        state.counters["history_rows"] = form.history()->rowCount() - 1;
    }
}
BENCHMARK(BM_TypedPass)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMillisecond);

// The parts of a pass, for finding where its time goes.
void BM_Parts(benchmark::State& state) {
    Prompts prompts;
    Silent sound;
    NoMail mail;
    kp::FormInOut form;
    form.setServices(&prompts, &sound, &mail);
    form.Form_Load();
    const int part = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        const QString id = personId(1 + (i++ % kPeople));
        switch (part) {
        case 0: benchmark::DoNotOptimize(kp::Db().query(kp::GetSQL(kp::StmtStaysOfPerson, id))); break;
        case 1: benchmark::DoNotOptimize(kp::Db().query(kp::GetSQL(kp::StmtPersonWithDeptName, id))); break;
        case 2: benchmark::DoNotOptimize(kp::Db().query(kp::GetSQL(kp::StmtHistory, 1))); break;
        case 3: benchmark::DoNotOptimize(kp::Db().query(kp::GetSQL(kp::StmtCountPresent))); break;
        case 4: form.DspHistory(); break;
        case 5: {
            kp::Transaction tx(kp::Db());
            kp::Db().execute(kp::GetSQL(kp::StmtAddPersonStamp, id, 0));
            tx.commit();
            break;
        }
        }
    }
    state.SetLabel(QStringList{"stays of a person (12)", "person (3)", "history (33)", "count (35)",
                               "DspHistory", "one committed write"}[part].toStdString());
}
BENCHMARK(BM_Parts)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    makeDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
