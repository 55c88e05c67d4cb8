// Transactions beside another connection that writes: a change waits for the write lock, a
// reading snapshot never holds a writer back.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "main/data/Database.h"
#include "tests/support/WriteLockHolder.h"
#include "main/data/RawSql.h"

using namespace std::chrono_literals;

namespace {

class TransactionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("t.db");
        db.open(file);
        kp::RawSql(db).execute("CREATE TABLE t (id TEXT, n INTEGER)");
        kp::RawSql(db).execute("INSERT INTO t VALUES ('a', 1)");
    }
    QTemporaryDir dir;
    QString file;
    kp::Database db;
};

// The usual change reads before it writes. Begun as a reader, it would be refused the write
// lock at once while the other connection holds it; begun as the writer it waits.
TEST_F(TransactionsTest, AChangeThatReadsFirstWaitsForAnotherWriter) {
    struct Case {
        std::chrono::milliseconds hold;
        int timeoutMs;
        bool saved;
    } cases[] = {{2000ms, 5000, true}, {1500ms, 300, false}};
    for (const Case& c : cases) {
        db.setBusyTimeout(c.timeoutMs);
        kptest::WriteLockHolder other(file, c.hold);
        QElapsedTimer waited;
        waited.start();
        bool saved = false;
        try {
            kp::Transaction tx(db);
            const int n = kp::RawSql(db).query("SELECT n FROM t WHERE id = 'a'").text(0, 0).toInt();
            kp::RawSql(db).execute("UPDATE t SET n = ? WHERE id = 'a'", {n + 1});
            tx.commit();
            saved = true;
        } catch (const kp::DbError& e) {
            EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
        }
        const qint64 ms = waited.elapsed();
        EXPECT_EQ(saved, c.saved) << "hold " << c.hold.count() << " ms, wait " << c.timeoutMs << " ms";
        // It waited: for the other's commit, or its whole time-out, never failing at once.
        EXPECT_GE(ms, std::min<qint64>(c.hold.count(), c.timeoutMs) - 100) << c.hold.count();
    }
    EXPECT_EQ(kp::RawSql(db).query("SELECT n FROM t WHERE id = 'a'").text(0, 0), "2");  // once, not twice
}

TEST_F(TransactionsTest, AReadingSnapshotHoldsBackNoWriter) {
    kp::Database other;
    other.open(file);
    other.setBusyTimeout(200);
    kp::ReadTransaction reading(db);
    EXPECT_EQ(kp::RawSql(db).query("SELECT n FROM t").text(0, 0), "1");
    {
        kp::Transaction tx(other);
        kp::RawSql(other).execute("UPDATE t SET n = 5");
        tx.commit();
    }
    EXPECT_EQ(kp::RawSql(db).query("SELECT n FROM t").text(0, 0), "1");  // still the snapshot's moment
    reading.end();
    EXPECT_EQ(kp::RawSql(db).query("SELECT n FROM t").text(0, 0), "5");
}

}  // namespace
