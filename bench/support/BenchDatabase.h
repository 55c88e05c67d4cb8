#pragma once
// The program folder and database of a benchmark: KELVARA_BENCH_DIR=<folder> keeps them there,
// otherwise a temporary folder lives as long as the benchmark. The clock is the benchmark's own.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/data/DateText.h"
#include "main/data/Schema.h"
#include "main/data/RawSql.h"

namespace kpbench {

inline QString BenchFolder() {
    static std::unique_ptr<QTemporaryDir> temporary;
    QString folder = qEnvironmentVariable("KELVARA_BENCH_DIR");
    if (folder.isEmpty()) {
        if (!temporary) temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    }
    return folder;
}

// Opens the database file as the program's connection, with the program folder and clock set.
inline kp::Database& OpenBenchDatabase(const QString& folder, const QString& file,
                                       std::function<QDateTime()> clock) {
    kp::SetProgramFolder(folder);
    kp::SetClock(std::move(clock));
    return kp::OpenDbConnection(file);
}

// A new installed database with the tables the program makes at start-up.
inline void CreateBenchTables(kp::Database& db) {
    kp::CreateInstalledTables(db);
    kp::InsertInitialRows(db, QStringLiteral("ADMIN"));
    db.execute(kp::GetSQL(kp::StmtCreateLeave));
    db.execute(kp::GetSQL(kp::StmtCreateMsgTable));
}

// A size given as "--name=N" on the command line (taken out of argv) or in the environment
// variable env; fallback otherwise. "1M", "5M" and "500k" are read as such.
inline long long SizeArgument(int& argc, char** argv, const char* name, const char* env, long long fallback) {
    auto parse = [](QString t) {
        t = t.trimmed().toUpper();
        long long unit = 1;
        if (t.endsWith('M')) unit = 1000000;
        else if (t.endsWith('K')) unit = 1000;
        if (unit != 1) t.chop(1);
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok && v > 0 ? static_cast<long long>(v * unit) : -1LL;
    };
    long long value = fallback;
    if (const QString e = qEnvironmentVariable(env); !e.isEmpty() && parse(e) > 0) value = parse(e);
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0) continue;
        const long long v = parse(QString::fromLocal8Bit(argv[i] + prefix.size()));
        if (v > 0) value = v;
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    return value;
}

inline QString PersonId(int i) { return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')); }

// The register and stays of the records benchmarks: `people` people ("P00001".., named "氏名 n",
// Memo1 and Memo3 set) over `departments` departments ("D01".. named "部門n"), and `stays` stays,
// one every 158 seconds up to `end`, each of a random person and 20 minutes to 8 hours long.
// Stays that began in the last `openHours` hours before `end` are still open (no points); every
// `absenceEvery`-th stay has an absence of 25 minutes. Then the program's indexes and statistics.
struct StayFill {
    int people = 2000;
    int departments = 10;
    long long stays = 1000000;
    QDateTime end;
    int openHours = 0;
    int absenceEvery = 0;  // 0: none
};

inline void FillRegisterAndStays(kp::Database& db, const StayFill& f) {
    QElapsedTimer timer;
    timer.start();
    auto dept = [](int d) { return QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0')); };
    std::mt19937 rng(20261214);
    {
        kp::Transaction tx(db);
        for (int d = 1; d <= f.departments; ++d)
            kp::RawSql(db).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', ?, ?, '')",
                       {dept(d), QString::fromUtf8("部門%1").arg(d)});
        auto person = kp::RawSql(db).repeated("INSERT INTO personal (ID, Name, Dept, Memo1, Memo3, title, bora, stamp) "
                                              "VALUES (?, ?, ?, 'memo one', 'memo three', '', '', 0)");
        for (int i = 1; i <= f.people; ++i)
            person.execute({PersonId(i), QString::fromUtf8("氏名 %1").arg(i), dept(i % f.departments + 1)});
        auto stay = kp::RawSql(db).repeated(
            "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, 'Hall', ?, 'Study')");
        auto leave = kp::RawSql(db).repeated(
            "INSERT INTO leave (id, in_date, leave_in_date, leave_out_date, leave_time) VALUES (?, ?, ?, ?, 25)");
        std::uniform_int_distribution<int> who(1, f.people), length(20, 480);
        const QDateTime first = f.end.addSecs(-f.stays * 158);
        for (long long k = 0; k < f.stays; ++k) {
            const QDateTime in = first.addSecs(k * 158);
            const bool open = in.secsTo(f.end) < qint64(f.openHours) * 3600;
            const QString id = PersonId(who(rng));
            const QString inText = kp::CanonicalDateTime(in);
            stay.execute({id, inText,
                          open ? QVariant(QMetaType::fromType<QString>())
                               : QVariant(kp::CanonicalDateTime(in.addSecs(qint64(length(rng)) * 60))),
                          open ? 0 : 3});
            if (f.absenceEvery > 0 && k % f.absenceEvery == 0)
                leave.execute({id, inText, kp::CanonicalDateTime(in.addSecs(600)), kp::CanonicalDateTime(in.addSecs(2100))});
        }
        tx.commit();
    }
    kp::EnsureIndexes(db);
    kp::RawSql(db).execute(QStringLiteral("ANALYZE"));
    kp::RawSql(db).query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    std::fprintf(stderr, "database of %d people and %lld stays made in %.1f s\n", f.people, f.stays,
                 timer.elapsed() / 1000.0);
}

// The rows as made, in one transaction (a run stopped half-way leaves them whole): what a run
// added from `end` on removed, each person's latest stay of the half day before `end` open again
// (a person has one open stay at most), every other stay closed as it was made.
inline void ReopenLastHalfDay(kp::Database& db, const QDateTime& end) {
    kp::Transaction tx(db);
    kp::RawSql(db).execute(QStringLiteral("DELETE FROM inout WHERE in_date >= ?"), {kp::CanonicalDateTime(end)});
    kp::RawSql(db).execute(QStringLiteral(
        "UPDATE inout SET out_date = strftime('%Y/%m/%d %H:%M:%S', replace(in_date, '/', '-'), '+20 minutes'), "
        "stamp = 3 WHERE out_date IS NULL AND EXISTS "
        "(SELECT 1 FROM inout l WHERE l.id = inout.id AND l.in_date > inout.in_date)"));
    kp::RawSql(db).execute(QStringLiteral(
        "UPDATE inout SET out_date = NULL, stamp = 0 WHERE in_date >= ? AND NOT EXISTS "
        "(SELECT 1 FROM inout l WHERE l.id = inout.id AND l.in_date > inout.in_date)"),
        {kp::CanonicalDateTime(end.addSecs(-12 * 3600))});
    tx.commit();
}

// The station's database at a size: `people` people in one department and `stays` stays, one
// every 158 seconds up to `end`, each of a random person and 20 minutes to 8 hours long; those
// of the last half day before `end` are still open, the latest of each person's alone. Made once
// into `file` and reused: a later open removes what a run added after `end` and reopens the last
// half day, so each run starts from the same rows. Indexes as the program makes them; no statistics the program never makes.
inline kp::Database& OpenStationDatabase(const QString& folder, const QString& file, int people, long long stays,
                                         const QDateTime& end, std::function<QDateTime()> clock) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"), folder + "/Label.ini");
    const bool reuse = QFile::exists(file);
    kp::Database& db = OpenBenchDatabase(folder, file, std::move(clock));
    if (reuse) {
        ReopenLastHalfDay(db, end);
        kp::EnsureIndexes(db);
        kp::LoadLabelIni();
        kp::RawSql(db).query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return db;
    }
    CreateBenchTables(db);
    kp::LoadLabelIni();
    QElapsedTimer timer;
    timer.start();
    kp::RawSql(db).execute(QStringLiteral("PRAGMA cache_size = -262144"));
    std::mt19937 rng(20261214);
    {
        kp::Transaction tx(db);
        kp::RawSql(db).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', 'Hall', '')");
        auto person = kp::RawSql(db).repeated(
            "INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES (?, ?, 'D1', '', '', 0)");
        for (int i = 1; i <= people; ++i) person.execute({PersonId(i), QStringLiteral("Person %1").arg(i)});
        auto stay = kp::RawSql(db).repeated(
            "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, 'Hall', ?, 'Study')");
        std::uniform_int_distribution<int> who(1, people), length(20, 480);
        const QDateTime first = end.addSecs(-stays * 158);
        for (long long k = 0; k < stays; ++k) {
            const QDateTime in = first.addSecs(k * 158);
            const bool open = in.secsTo(end) < 12 * 3600;
            // Braces run their parts in order: the person is drawn before the length.
            stay.execute({PersonId(who(rng)), kp::CanonicalDateTime(in),
                          open ? QVariant(QMetaType::fromType<QString>())
                               : QVariant(kp::CanonicalDateTime(in.addSecs(qint64(length(rng)) * 60))),
                          open ? 0 : 3});
        }
        tx.commit();
    }
    ReopenLastHalfDay(db, end);
    kp::EnsureIndexes(db);
    kp::RawSql(db).execute(QStringLiteral("PRAGMA cache_size = -2000"));
    kp::RawSql(db).query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));  // a station's steady state: a short log
    std::fprintf(stderr, "database of %d people and %lld stays made in %.1f s: %s\n", people, stays,
                 timer.elapsed() / 1000.0, qPrintable(file));
    return db;
}

}  // namespace kpbench
