// Two stations on one database passing the same person: a question up at both, another writer
// holding the lock while both wait for it, an import in another process while a question is up,
// and passes at the same moment from two threads. The person gets one open stay, one panel greets
// it, and the other names what was recorded instead of greeting.
#include <QDateTime>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

#include "main/data/RawSql.h"
#include "main/station/StationSettings.h"
#include "tests/station/StationFixture.h"
#include "tests/support/WriteLockHolder.h"

using namespace std::chrono_literals;

namespace {

// What a station's panel said, pass by pass; a message box is kept here too, so that a station
// may run on a thread of its own.
struct PanelLog : kstest::FakeView {
    QStringList greetings;
    QStringList boxes;
    void setGreeting(const QString& t) override {
        FakeView::setGreeting(t);
        greetings << t;
    }
    void showMessage(const QString& text) override { boxes << text; }
};

// A station with its own connection to the database, as a second instance of the program has.
struct Station {
    kp::Database db;
    kp::StationSettings settings;
    PanelLog view;
    kstest::FakePrompts prompts;
    kstest::FakeSound sound;
    kstest::FakeMail mail;

    Station(const QString& file, const QString& place) {
        db.open(file, {}, kp::Database::OpenMode::MustExist);
        settings = kp::StationSettings::Load(db, false);
        settings.name2 = place;
    }
    kp::PassResult typed(const QString& code) {
        view.text1 = code;
        view.check2 = true;
        kp::StampPass pass(db, settings, view, prompts, sound, mail);
        return pass.Typed();
    }
};

class TwoStations : public kstest::StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        setSetting("SYSTEM", "INTERVAL", "1");
        setSetting("SYSTEM", "NAME2", "Hall");
        setSetting("TARGET", "00001", "Study");
        addPerson("P07", "Hanako");
    }
    // id|in|out|place of every stay of the person, oldest first.
    QStringList stayRows(const QString& id) {
        QStringList out;
        const kp::Rows r = stays(id);
        for (size_t i = 0; i < r.size(); ++i)
            out << QStringList{r.text(i, 0), r[i][1].isNull() ? "open" : r.text(i, 1), r.text(i, 4)}.join('|');
        return out;
    }
    long long openStays() {
        return static_cast<long long>(
            kp::RawSql(kp::Db()).query("SELECT count(*) FROM inout WHERE out_date IS NULL")[0][0].toNumber());
    }
    std::unique_ptr<Station> station(const char* place) {
        return std::make_unique<Station>(kp::Db().file(), QString::fromLatin1(place));
    }
};

const QString kRecordedEntry = QStringLiteral("2026/04/01 09:00 の入室が記録済みのため記録しません。");

// While the question of one station is up, the other station passes the same person and records
// (its own question up meanwhile); the first then records nothing and names what the other did.
// Its question never holds the write lock: the other station's pass would wait on it and fail.
TEST_F(TwoStations, AQuestionUpAtBothStationsRecordsThePassOnce) {
    struct Case {
        const char* name;
        bool leaving;
        const char* before;       // P07's stay stored before: its entry, or none
        const char* firstAnswer;  // the first station's answer to the step-out/exit question
        const char* otherAnswer;  // the other station's
        const char* otherDecision;
        const char* shown;        // the first station's panel
        QStringList rows;
        int leaves;
    };
    const Case cases[] = {
        {"entry at both", false, nullptr, "", "", "I", "2026/04/01 09:00 の入室が記録済みのため記録しません。",
         {"2026/04/01 09:00:00|open|Gate B"}, 0},
        {"exit at the other, step-out here", true, "2026/04/01 08:00:00", "002", "001", "O",
         "2026/04/01 09:00 の退室が記録済みのため記録しません。",
         {"2026/04/01 08:00:00|2026/04/01 09:00:00|Old"}, 0},
        {"step-out at the other, exit here", true, "2026/04/01 08:00:00", "001", "002", "CI",
         "2026/04/01 09:00 の外出が記録済みのため記録しません。", {"2026/04/01 08:00:00|open|Old"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        kp::RawSql(kp::Db()).execute("DELETE FROM leave");
        kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = 0");
        setSetting("SYSTEM", "LEAVING", c.leaving ? "1" : "0");
        if (c.before)
            kp::RawSql(kp::Db()).execute(
                "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('P07', ?, NULL, 'Old', 0, 'x')",
                {QString::fromLatin1(c.before)});
        auto here = station("Gate A");
        auto other = station("Gate B");
        here->prompts.method = QString::fromLatin1(c.firstAnswer);
        other->prompts.method = QString::fromLatin1(c.otherAnswer);
        kp::PassResult otherResult;
        auto otherPasses = [&] { otherResult = other->typed("P07"); };
        here->prompts.whileTargetUp = otherPasses;
        here->prompts.whileMethodUp = otherPasses;

        const qsizetype logged = kptest::TodaysLog().size();
        const kp::PassResult result = here->typed("P07");
        EXPECT_EQ(otherResult.end, kp::PassEnd::Normal) << other->view.boxes.join(" / ").toStdString();
        EXPECT_EQ(otherResult.decision, QString::fromLatin1(c.otherDecision));
        EXPECT_EQ(result.end, kp::PassEnd::Normal);
        EXPECT_EQ(result.decision, "");
        EXPECT_EQ(here->view.label6, QString::fromUtf8(c.shown));
        EXPECT_EQ(here->view.label1, "Hanako ");
        EXPECT_EQ(here->view.panel, here->settings.colour0);  // not the entry's or the exit's colour
        EXPECT_TRUE(here->sound.played.isEmpty());
        EXPECT_TRUE(here->view.boxes.isEmpty()) << here->view.boxes.join(" / ").toStdString();
        EXPECT_EQ(stayRows("P07"), c.rows);
        EXPECT_EQ(leaves("P07").size(), size_t(c.leaves));
        EXPECT_EQ(total("P07"), stays("P07").text(0, 2).toLongLong());  // points added once, if at all
        EXPECT_TRUE(kptest::TodaysLog().mid(logged).contains(QStringLiteral("待つ間に記録が変わったため記録せず ID=P07")))
            << "the pass that recorded nothing is in the log";
    }
}

// The last free place is taken by the other station while the purpose question is up here: the
// entry is refused as full, not stored beyond the capacity.
TEST_F(TwoStations, TheLastPlaceTakenMeanwhileRefusesTheEntry) {
    setSetting("SYSTEM", "MAXNUM", "1");
    setSetting("SYSTEM", "REFUSED", "1");
    setSetting("SYSTEM", "ANOTHERWINDOWS", "1");
    setSetting("SYSTEM", "WAITSEC", "3");
    addPerson("P08", "Jiro");
    auto here = station("Gate A");
    auto other = station("Gate B");
    kp::PassResult otherResult;
    here->prompts.whileTargetUp = [&] { otherResult = other->typed("P08"); };
    const kp::PassResult result = here->typed("P07");
    EXPECT_EQ(otherResult.decision, "I");
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.decision, "");
    EXPECT_EQ(here->prompts.fulls, 1);
    EXPECT_TRUE(here->view.full);
    EXPECT_EQ(here->view.label1, "");  // the name asked about is no longer shown as entering
    EXPECT_EQ(here->view.present, 1);  // the status line counts the place the other station took
    EXPECT_TRUE(here->sound.played.isEmpty());
    EXPECT_TRUE(stays("P07").empty());
    EXPECT_EQ(openStays(), 1);
}

// Both stations read the person, then wait for the write lock another writer holds (an import's
// step, a clerk's save): the one that gets it second decides again from what the first stored.
TEST_F(TwoStations, BothWaitingForTheLockRecordOneEntry) {
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        auto a = station("Gate A");
        auto b = station("Gate B");
        std::atomic<int> reading{0};
        for (Station* s : {a.get(), b.get()})
            s->prompts.whileTargetUp = [&reading] { ++reading; };  // both have decided to record an entry
        kp::PassResult ra, rb;
        {
            kptest::WriteLockHolder other(kp::Db().file(), 1500ms);
            std::thread ta([&] { ra = a->typed("P07"); });
            std::thread tb([&] { rb = b->typed("P07"); });
            ta.join();
            tb.join();
        }
        EXPECT_EQ(reading, 2) << "each station read the person before the lock was let go";
        EXPECT_TRUE(a->view.boxes.isEmpty() && b->view.boxes.isEmpty())
            << (a->view.boxes + b->view.boxes).join(" / ").toStdString();
        ASSERT_EQ(stays("P07").size(), 1u);
        EXPECT_EQ(openStays(), 1);
        // One panel greets the entry, the other names it.
        const QStringList shown = {a->view.label6, b->view.label6};
        EXPECT_EQ(shown.count(a->settings.msgIn), 1) << shown.join(" / ").toStdString();
        EXPECT_EQ(shown.count(kRecordedEntry), 1) << shown.join(" / ").toStdString();
        EXPECT_EQ(QStringList({ra.decision, rb.decision}).count("I"), 1);
        EXPECT_EQ(a->mail.calls.size() + b->mail.calls.size(), 0u);  // no notice setting
    }
}

// Two stations scanning the same twenty people at the same moments, from two threads: every
// person has one open stay, and every greeting of an entry is of a stay stored.
TEST_F(TwoStations, PassesAtTheSameMomentLeaveOneOpenStayEach) {
    QStringList people;
    for (int i = 0; i < 20; ++i) {
        people << QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0'));
        addPerson(people.last(), "Q");
    }
    auto a = station("Gate A");
    auto b = station("Gate B");
    std::atomic<int> ready{0};
    auto run = [&](Station* s) {
        ++ready;
        while (ready < 2) std::this_thread::yield();
        for (const QString& id : people) s->typed(id);
    };
    std::thread ta(run, a.get());
    std::thread tb(run, b.get());
    ta.join();
    tb.join();
    EXPECT_TRUE(a->view.boxes.isEmpty() && b->view.boxes.isEmpty())
        << (a->view.boxes + b->view.boxes).join(" / ").toStdString();
    for (const QString& id : people) {
        const kp::Rows r = stays(id);
        ASSERT_EQ(r.size(), 1u) << id.toStdString();
        EXPECT_TRUE(r[0][1].isNull()) << id.toStdString();
    }
    EXPECT_EQ(openStays(), 20);
    EXPECT_EQ((a->view.greetings + b->view.greetings).count(a->settings.msgIn), 20);
}

// An import run by another instance stores the person's open stay while the purpose question is
// up here: the station records no second one and names the imported entry.
TEST_F(TwoStations, AnImportWhileTheQuestionIsUpIsTheOneStay) {
    if (QDateTime::currentDateTime() < QDateTime(QDate(2026, 4, 1), QTime(8, 0)))
        GTEST_SKIP() << "the import refuses a stay that begins after its real moment";
    const QString file = writeFile("stays.csv", "P07,2026/04/01 08:00,,1\r\n");
    auto here = station("Gate A");
    QString importSaid;
    int importCode = -1;
    here->prompts.whileTargetUp = [&] {
        QProcess import;
        import.start(QStringLiteral(IMPORT_STAYS), {dir.path(), file, "0"});
        ASSERT_TRUE(import.waitForFinished(60000));
        importCode = import.exitCode();
        importSaid = QString::fromUtf8(import.readAllStandardOutput()).trimmed();
    };
    const kp::PassResult r = here->typed("P07");
    EXPECT_EQ(importCode, 0) << importSaid.toStdString();
    EXPECT_EQ(r.decision, "");
    EXPECT_EQ(here->view.label6, QStringLiteral("2026/04/01 08:00 の入室が記録済みのため記録しません。"));
    EXPECT_EQ(stayRows("P07"), QStringList{"2026/04/01 08:00:00|open|Hall"});  // the import's place
    // The next pass decides from it: the exit.
    at(9, 30);
    EXPECT_EQ(here->typed("P07").decision, "O");
}

}  // namespace
