// The presence list's changes while another instance holds the database's write lock for 2 s:
// each waits for it and is made whole, as it is when nothing else writes.
#include <QElapsedTimer>
#include <future>
#include <thread>
#include <gtest/gtest.h>

#include "tests/records/presence/PresenceFixture.h"
#include "tests/support/WriteLockHolder.h"
#include "main/data/RawSql.h"

using namespace std::chrono_literals;

namespace {

using kp::RegisterEnd;
using kp::StayForm;

class PresenceBesideWriter : public kptest::PresenceRulesFixture {
protected:
    void SetUp() override {
        PresenceRulesFixture::SetUp();
        if (HasFatalFailure()) return;
        setSetting("STAMP", "TIME", "60");
        // 120 people inside since 08:00: more than two batches of the mass exit.
        for (int k = 1; k <= kInside; ++k) {
            const QString id = QStringLiteral("P%1").arg(k, 3, 10, QLatin1Char('0'));
            addPerson(id, "Name" + id, "D1", 0);
            addStay(id, "2026/04/01 08:00:00");
        }
        addPerson("Q1", "Kato", "D2", 0);
    }
    // Kato's new stay from 07:00 to 08:00, typed by hand.
    static StayForm handEntry() {
        StayForm f;
        f.person = "Q1|Kato";
        f.newRecord = true;
        f.in = "2026/04/01 07:00";
        f.out = "2026/04/01 08:00";
        f.points = "1";
        return f;
    }
    int open() { return static_cast<int>(kp::RawSql(kp::Db()).query("SELECT count(*) FROM inout WHERE out_date IS NULL")[0][0].toNumber()); }

    static constexpr int kInside = 120;
    kptest::RecordingView view;
};

TEST_F(PresenceBesideWriter, MassExitAndMaintenanceWaitForTheOtherWrite) {
    struct Case {
        const char* name;
        std::function<bool()> change;  // true when it reports success
        std::function<void()> check;
    } cases[] = {
        {"mass exit",
         [this] {
             const auto rows = presence_->Search({4, "2026/04/01 09:00"}, "", kp::ListedDepartments(kp::VisibleDepartments(), {}));
             EXPECT_EQ(rows.size(), size_t(kInside));
             const kp::MassExitResult r = presence_->MassExit(rows, false, view);
             EXPECT_EQ(r.closed, kInside);
             return r.error.isEmpty();
         },
         [this] {
             EXPECT_EQ(open(), 0);
             EXPECT_EQ(stay("P120", "2026/04/01 08:00:00"), "2026/04/01 09:00:00|1|Hall|");
         }},
        {"stay registered by hand",
         [this] {
             StayForm f = handEntry();
             f.place = "Gate";
             return presence_->Register(f, false, view) == RegisterEnd::Done;
         },
         [this] {
             EXPECT_EQ(stay("Q1", "2026/04/01 07:00:00"), "2026/04/01 08:00:00|1|Gate|");
             EXPECT_EQ(total("Q1"), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = {};
        kptest::WriteLockHolder other(dir.filePath("data/kelvara.db"), 2000ms);
        QElapsedTimer waited;
        waited.start();
        EXPECT_TRUE(c.change()) << view.shown.join(" / ").toStdString();
        EXPECT_GE(waited.elapsed(), 1800) << "it went ahead while the other instance was writing";
        EXPECT_EQ(view.shown.size(), 1);
        if (!view.shown.isEmpty()) EXPECT_EQ(view.shown.last(), kp::MsgText(12));
        c.check();
    }
}

// Another instance records an overlapping stay of the same person while this one is about to
// save: the overlap is found once the other write is in, and nothing is saved twice.
TEST_F(PresenceBesideWriter, AnOverlapWrittenMeanwhileIsRefused) {
    std::promise<void> held;
    std::future<void> ready = held.get_future();
    std::thread other([this, &held] {
        kp::Database db;
        db.open(dir.filePath("data/kelvara.db"), {}, kp::Database::OpenMode::MustExist);
        kp::RawSql(db).execute(QStringLiteral("BEGIN IMMEDIATE"));
        kp::RawSql(db).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, ?, ?, ?)",
                   {"Q1", "2026/04/01 07:30:00", "2026/04/01 08:30:00", "Hall", 0, ""});
        held.set_value();
        std::this_thread::sleep_for(1500ms);
        kp::RawSql(db).execute(QStringLiteral("COMMIT"));
    });
    ready.get();
    StayForm f = handEntry();
    const RegisterEnd end = presence_->Register(f, false, view);
    other.join();
    EXPECT_EQ(end, RegisterEnd::Failed);
    ASSERT_EQ(view.shown.size(), 1);
    EXPECT_TRUE(view.shown[0].contains(QString::fromUtf8("重なります"))) << view.shown[0].toStdString();
    EXPECT_EQ(stay("Q1", "2026/04/01 07:00:00"), "absent");
    EXPECT_EQ(total("Q1"), 0);
}

}  // namespace
