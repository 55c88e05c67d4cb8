// The stay import's journalled steps: the outcome does not depend on where the steps end, a
// failure in a later step undoes the earlier ones, and an import whose program was killed is
// undone by the next start, never while its program still runs. Neither undo takes back what
// another connection changed after the import wrote it.
#include <unistd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "main/data/ImportJournal.h"
#include "tests/support/Fixture.h"
#include "tests/settings/InOutImportFixture.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

class ImportStepsTest : public ioitest::InOutImportTest {
protected:
    void SetUp() override {
        InOutImportTest::SetUp();
        reset();
    }
    // Stored stays the file meets again (one of them the table's last row) and totals.
    void reset() {
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = 10");
        stored("A001", "2024/04/01 09:00:00", 3);
        stored("B002", "2024/04/09 09:00:00", 5);
        stored("C003", "2024/03/01 09:00:00", 7);
        stored("A001", "2024/04/03 09:00:00", 4);
    }
    void stored(const char* id, const char* in, int stamp) {
        kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, '2024/12/31 23:00:00', 'Old', ?, 'x')",
                         {QString(id), QString(in), stamp});
    }
    // Ten days of stays for A001 and B002, some stored already, and a stay of no length on two
    // days spelled in lower case (a stay met twice in a file would refuse it).
    static QString file() {
        QString text;
        for (int day = 1; day <= 10; ++day) {
            text += QString("A001,2024/4/%1 9:00,2024/4/%1 10:51,1\r\n").arg(day);
            text += QString("b002,2024/4/%1 9:00,2024/4/%1 9:51,1\r\n").arg(day);
            if (day % 4 == 0) text += QString("a001,2024/4/%1 11:00,2024/4/%1 11:00,1\r\n").arg(day - 1);
        }
        return text;
    }
    // Stays of 51 minutes every half hour from the day on, of B002 and A001 by turns (none of a
    // person overlapping another of theirs).
    static QString alternatingStays(int count, QDate from) {
        QString text;
        for (int s = 0; s < count; ++s)
            text += QString("%1,%2,%3,1\r\n")
                        .arg(s % 2 ? "A001" : "B002")
                        .arg(QDateTime(from, QTime(9, 0)).addSecs(qint64(s) * 1800).toString("yyyy/MM/dd HH:mm"),
                             QDateTime(from, QTime(9, 51)).addSecs(qint64(s) * 1800).toString("yyyy/MM/dd HH:mm"));
        return text;
    }
    // The tables in stored order, and the journal's rows.
    static QString tables() { return dump() + kptest::DumpTables({"Ini"}); }
    static long long journalRows() {
        return static_cast<long long>(kp::RawSql(kp::Db()).query("SELECT count(*) FROM import_journal")[0][0].toNumber());
    }
};

TEST_F(ImportStepsTest, TheOutcomeDoesNotDependOnWhereTheStepsEnd) {
    for (const bool replace : {false, true}) {
        reset();
        const kp::Outcome whole = kp::InOutImport(kp::Db(), {100000, 1000000}).Import(write(file()), false, replace);
        ASSERT_EQ(whole.messages, QStringList{kp::MsgText(24)});
        const QString expected = tables();
        for (const int changes : {1, 2, 3, 7}) {
            SCOPED_TRACE(QString("replace %1, steps of %2").arg(replace).arg(changes).toStdString());
            reset();
            const kp::Outcome o = kp::InOutImport(kp::Db(), {100000, changes}).Import(write(file()), false, replace);
            EXPECT_EQ(o.messages, QStringList{kp::MsgText(24)});
            EXPECT_EQ(tables(), expected);
            EXPECT_EQ(journalRows(), 0);
        }
    }
    // The replacing run's totals, worked out: A001 10 - 3 - 4 + 10 x 2, with the stays of no
    // length (days 3 and 7) at 0 points; B002 10 - 5 + 10 x 1.
    EXPECT_EQ(field("A001", "stamp"), "23");
    EXPECT_EQ(field("B002", "stamp"), "15");
}

TEST_F(ImportStepsTest, AFailureInALaterStepUndoesTheStepsBefore) {
    struct Case {
        const char* what;
        const char* trigger;
    } cases[] = {
        {"a stay refused", "CREATE TRIGGER fail_late AFTER INSERT ON inout WHEN (SELECT count(*) FROM inout) >= 15 "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"},
        {"a total refused", "CREATE TRIGGER fail_late BEFORE UPDATE OF stamp ON personal WHEN NEW.stamp > 14 "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        const QString before = tables();
        kp::RawSql(kp::Db()).execute(c.trigger);
        const kp::Outcome o = kp::InOutImport(kp::Db(), {100000, 3}).Import(write(file()), false, true);
        kp::RawSql(kp::Db()).execute("DROP TRIGGER fail_late");
        ASSERT_EQ(o.messages.size(), 1);
        EXPECT_TRUE(o.messages[0].startsWith(kp::MsgText(30) + "\r\n")) << o.messages[0].toStdString();
        // The user reads a reason in Japanese; the database's own words go to the daily log.
        EXPECT_FALSE(o.messages[0].contains("disk full")) << o.messages[0].toStdString();
        EXPECT_TRUE(kptest::TodaysLog().contains("disk full"));
        EXPECT_FALSE(o.done);
        EXPECT_EQ(tables(), before);
        EXPECT_EQ(journalRows(), 0);
    }
}

// The log a long import wrote is written back and emptied when it ends, done or undone; the
// connection cuts a grown log back to its limit.
TEST_F(ImportStepsTest, TheLogIsEmptiedWhenAnImportEnds) {
    const QString wal = dir.filePath("data/kelvara.db-wal");
    EXPECT_EQ(kp::RawSql(kp::Db()).query("PRAGMA journal_size_limit").text(0, 0), QString::number(kp::Database::kLogLimit));
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "undone" : "done");
        reset();
        if (fails)
            kp::RawSql(kp::Db()).execute("CREATE TRIGGER fail_late AFTER INSERT ON inout WHEN (SELECT count(*) FROM inout) >= 5000 "
                             "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        const kp::Outcome o = kp::InOutImport(kp::Db(), {100000, 500}).Import(write(alternatingStays(8000, QDate(2025, 1, 1))), false, false);
        EXPECT_EQ(QFileInfo(wal).size(), 0) << "the log kept what the import wrote";
        if (fails) kp::RawSql(kp::Db()).execute("DROP TRIGGER fail_late");
        EXPECT_EQ(o.done, !fails);
    }
}

TEST_F(ImportStepsTest, AKilledImportIsUndoneOnlyOnceItsProgramHasEnded) {
    const QString path = write(alternatingStays(20000, QDate(2024, 4, 1)));
    const QString before = tables();
    const auto imported = [] {
        return static_cast<long long>(kp::RawSql(kp::Db()).query("SELECT count(*) FROM inout WHERE prace = 'Hall'")[0][0].toNumber());
    };

    QProcess import;
    import.start(QStringLiteral(IMPORT_STAYS), {dir.path(), path, "1", "50"});
    ASSERT_TRUE(import.waitForStarted());
    for (int waited = 0; imported() < 500 && import.state() == QProcess::Running && waited < 120000; waited += 5)
        QTest::qWait(5);
    ASSERT_EQ(import.state(), QProcess::Running) << "the import ended before it could be killed";

    // Still running: the next start of another instance leaves it alone.
    kp::UndoInterruptedImports(kp::Db());
    const long long during = imported();
    EXPECT_GE(during, 500);
    ASSERT_EQ(import.state(), QProcess::Running);

    import.kill();
    ASSERT_TRUE(import.waitForFinished());
    const long long left = imported();
    EXPECT_GE(left, during);
    EXPECT_LT(left, 20000);

    kp::UndoInterruptedImports(kp::Db());
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(journalRows(), 0);
    QFile log(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kv::text::fromCp932(log.readAll()).contains(QString::fromUtf8("中断された取り込みを取り消しました")));
    EXPECT_TRUE(QDir(dir.filePath("data")).entryList({"*-import-*"}, QDir::Files).isEmpty());
}

// A kill right after an import's last commit leaves its run closed and its lock file behind: the
// next start removes such files, but never one whose program still holds it.
TEST_F(ImportStepsTest, LockFilesOfEndedRunsAreRemovedAtTheNextStart) {
    const QString data = dir.filePath("data");
    const QString base = kp::Db().file();
    for (const char* run : {"left-1", "left-2"}) QFile(base + "-import-" + run).open(QIODevice::WriteOnly);
    const QString held = base + "-import-held";
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QFile(dir.filePath("data/other-import-x")).open(QIODevice::WriteOnly);  // not this database's
    kp::UndoInterruptedImports(kp::Db());
    EXPECT_EQ(QDir(data).entryList({"*-import-*"}, QDir::Files), (QStringList{"kelvara.db-import-held", "other-import-x"}));
    ::close(fd);
    // With a journal table (a finished run's rows still there) as without.
    kp::Db().execute(kp::GetSQL(kp::StmtJournalCreate));
    kp::UndoInterruptedImports(kp::Db());
    EXPECT_EQ(QDir(data).entryList({"*-import-*"}, QDir::Files), QStringList{"other-import-x"});
}

// A disk that fills up half-way stops the import, and its stays are undone before the import
// returns (on a tmpfs of its own; skipped where mounting is not allowed).
TEST_F(ImportStepsTest, AnImportStoppedByAFullDiskIsUndoneAtOnce) {
    const QString path = write(alternatingStays(30000, QDate(2024, 5, 1)));
    const QString before = tables();
    const QString file = dir.filePath("data/kelvara.db");
    kp::CloseDbConnection();
    QTemporaryDir small;
    const qint64 room = QFileInfo(file).size() + 768 * 1024;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", QString("size=%1").arg(room), "tmpfs", small.path()}) != 0) {
        kp::OpenDbConnection(file);
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const QString full = small.filePath("kelvara.db");
    ASSERT_TRUE(QFile::copy(file, full));
    kp::OpenDbConnection(full, {}, kp::Database::OpenMode::MustExist);
    const kp::Outcome o = kp::InOutImport(kp::Db(), {100000, 500}).Import(path, false, false);
    const QString after = tables();
    const long long journal = journalRows();
    kp::CloseDbConnection();
    QProcess::execute("umount", {small.path()});
    kp::OpenDbConnection(file);
    EXPECT_FALSE(o.done);
    ASSERT_EQ(o.messages.size(), 1);
    EXPECT_TRUE(o.messages[0].startsWith(kp::MsgText(30))) << o.messages[0].toStdString();
    EXPECT_TRUE(o.messages[0].contains(QString::fromUtf8("ディスクの空きが足りなくなった"))) << o.messages[0].toStdString();
    EXPECT_EQ(after, before);
    EXPECT_EQ(journal, 0);
}

// A file whose first stay is still open (A001 from 07:00), then many closed ones of B002. Once the
// open stay is stored another connection closes it as the station's pass does (08:04:13, two
// points, added to A001's total); then the import ends half-way, killed or failing on its own.
// A001's stay stays as the station left it, the rest is undone, and each total agrees with the
// stays left: A001's by the station's two points (minus the replaced stay's three), B002's as before.
class ImportBesideStation : public ImportStepsTest {
protected:
    static constexpr int kStays = 20000;
    static QString file() {
        QString text = "A001,2024/04/20 07:00:00,,1\r\n";
        for (int s = 0; s < kStays; ++s) {
            const QDateTime in = QDateTime(QDate(2024, 4, 1), QTime(9, 0)).addSecs(qint64(s) * 52 * 60);
            text += QString("B002,%1,%2,1\r\n").arg(in.toString("yyyy/MM/dd HH:mm"), in.addSecs(51 * 60).toString("yyyy/MM/dd HH:mm"));
        }
        return text;
    }
    static long long imported(kp::Database& db) {
        return static_cast<long long>(kp::RawSql(db).query("SELECT count(*) FROM inout WHERE prace = 'Hall'")[0][0].toNumber());
    }
    // The station's exit of the open stay, on the connection given.
    static void closeByStation(kp::Database& db) {
        kp::Transaction tx(db);
        ASSERT_EQ(kp::RawSql(db).execute("UPDATE inout SET out_date = '2024/04/20 08:04:13', stamp = 2 "
                             "WHERE id = 'A001' AND in_date = '2024/04/20 07:00:00' AND out_date IS NULL"), 1);
        kp::RawSql(db).execute("UPDATE personal SET stamp = stamp + 2 WHERE ID = 'A001'");
        tx.commit();
    }
    // What the tables hold when nothing but the station's exit happened; then the tables before.
    QString expected(bool replace) {
        reset();
        kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES "
                         "('A001', '2024/04/20 07:00:00', '2024/04/20 08:04:13', 'Hall', 2, 'Study')");
        kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = stamp + 2 - ? WHERE ID = 'A001'", {replace ? 3 : 0});
        const QString want = stays().join('\n') + '\n' + totals();
        reset();
        if (replace) stored("A001", "2024/04/20 07:00:00", 3);
        return want;
    }
    static QString totals() { return kp::RawSql(kp::Db()).query("SELECT group_concat(ID || '=' || stamp, ' ') FROM personal").text(0, 0); }
};

TEST_F(ImportBesideStation, NeitherUndoTakesBackTheStationsExit) {
    for (const bool killed : {true, false}) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(QString("%1, %2").arg(killed ? "killed" : "failing", replace ? "replacing" : "adding").toStdString());
            const QString want = expected(replace);
            const QString path = write(file());
            if (killed) {
                QProcess import;
                import.start(QStringLiteral(IMPORT_STAYS), {dir.path(), path, replace ? "1" : "0", "50"});
                ASSERT_TRUE(import.waitForStarted());
                for (int waited = 0; imported(kp::Db()) < 1 && import.state() == QProcess::Running && waited < 60000; waited += 2)
                    QTest::qWait(2);
                closeByStation(kp::Db());
                for (int waited = 0; imported(kp::Db()) < 500 && import.state() == QProcess::Running && waited < 60000; waited += 5)
                    QTest::qWait(5);
                ASSERT_EQ(import.state(), QProcess::Running) << "the import ended before it could be killed";
                import.kill();
                ASSERT_TRUE(import.waitForFinished());
                kp::UndoInterruptedImports(kp::Db());
            } else {
                kp::RawSql(kp::Db()).execute("CREATE TRIGGER fail_late AFTER INSERT ON inout WHEN (SELECT count(*) FROM inout) >= 600 "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
                kp::Database station;
                station.open(dir.filePath("data/kelvara.db"), {}, kp::Database::OpenMode::MustExist);
                bool closed = false;
                const kp::Outcome o = kp::InOutImport(kp::Db(), {100000, 50}).Import(path, false, replace, [&](qint64 done, qint64 total) {
                    if (!closed && done > total / 2 && imported(station) > 0) {
                        closeByStation(station);
                        closed = true;
                    }
                });
                kp::RawSql(kp::Db()).execute("DROP TRIGGER fail_late");
                EXPECT_TRUE(closed);
                EXPECT_FALSE(o.done);
            }
            EXPECT_EQ(stays().join('\n') + '\n' + totals(), want);
            EXPECT_EQ(journalRows(), 0);
            EXPECT_TRUE(kptest::TodaysLog().contains(QString::fromUtf8("変わった滞在は残しました: A001 2024/04/20 07:00:00")));
        }
    }
}

}  // namespace
