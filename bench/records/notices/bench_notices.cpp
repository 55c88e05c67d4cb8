// 500 chosen people of one department: listed, gathered into 10 mails of up to 51 Bcc
// recipients and sent one after another off the caller's thread to aiosmtpd on loopback.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <benchmark/benchmark.h>

#include "bench/support/BenchDatabase.h"
#include "main/records/notices/BulkNotice.h"
#include "tests/platform/mail/mail_peer.h"
#include "main/data/RawSql.h"

namespace {

// All of these people go into department D1, each with a mail address.
constexpr int kPeople = 500;

void Prepare(const MailPeer& peer) {
    const QString folder = kpbench::BenchFolder();
    // The old database file is removed so that each run starts from empty tables.
    QFile::remove(folder + "/kelvara.db");
    // Label.ini must be copied before LoadLabelIni below reads it.
    QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"), folder + "/Label.ini");
    kp::Database& db = kpbench::OpenBenchDatabase(folder, folder + "/kelvara.db", [] { return QDateTime::currentDateTime(); });
    kpbench::CreateBenchTables(db);
    kp::LoadLabelIni();
    // server() is split on a tab into host and port, and both parts are used, so it must contain
    // exactly that tab.
    const QStringList smtp = peer.server().split('\t');
    kp::RawSql(db).execute("UPDATE Ini SET value1 = ? WHERE KEY1 = 'MAIL' AND KEY2 = 'SMTPSERVER'", {smtp[0]});
    kp::RawSql(db).execute("UPDATE Ini SET value1 = ? WHERE KEY1 = 'MAIL' AND KEY2 = 'SMTPPORT'", {smtp[1]});
    kp::RawSql(db).execute("UPDATE Ini SET value1 = 'office@example.test' WHERE KEY1 = 'MAIL' AND KEY2 = 'ADDRESS'");
    kp::RawSql(db).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', 'D1', 'all')");
    // All inserts share one transaction, so the 500 rows commit once.
    kp::Transaction tx(db);
    for (int i = 0; i < kPeople; ++i)
        kp::RawSql(db).execute("INSERT INTO personal (ID, Name, Mail, Dept, stamp) VALUES (?, ?, ?, 'D1', 0)",
                   {QStringLiteral("P%1").arg(i), QStringLiteral("生徒%1").arg(i),
                    QStringLiteral("p%1@example.test").arg(i)});
    tx.commit();
}

void BM_BulkNotice500(benchmark::State& state) {
    // Each benchmark run starts its own loopback peer and skips if it is not ready.
    MailPeer peer;
    if (!peer.ready()) {
        state.SkipWithError("loopback mail peer did not start");
        return;
    }
    Prepare(peer);
    int mails = 0;
    for (auto _ : state) {
        // Listing and batch planning sit inside the loop, so they count in the time along with the
        // sending.
        const auto people = kp::ListNoticePeople(kp::Db(), kp::VisibleDepartments(kp::Db(), QStringLiteral("ADMIN")));
        auto batches = kp::PlanNoticeBatches(people, QStringLiteral("【お知らせ】明日の予定"),
                                             QStringLiteral("保護者各位\r\n明日は休校です。"), kp::Now());
        mails = static_cast<int>(batches.size());
        kp::BulkNoticeSender sender(kp::BulkMailConfig::Load(kp::Db()), std::move(batches), people);
        QEventLoop loop;
        // The connection is made before start(), so a finished signal cannot be missed; exec()
        // then blocks until every batch is sent.
        QObject::connect(&sender, &kp::BulkNoticeSender::finished, &loop, &QEventLoop::quit);
        sender.start();
        loop.exec();
    }
    state.counters["mails"] = mails;
    // Messages received per iteration: for example, 30 messages over 3 iterations gives 10.
    state.counters["received"] = static_cast<double>(peer.messages().size()) / static_cast<double>(state.iterations());
    // The connection is closed after all iterations, once the counters are read.
    kp::CloseDbConnection();
}
BENCHMARK(BM_BulkNotice500)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
