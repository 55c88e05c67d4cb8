/*
 * Builds a program folder for the presence tests: departments D1 and D2 and an administrator
 * session with maintenance right, plus helpers that write operators, people and stays straight
 * into the database and read back totals, stays and the day's log. FakeMail records each mail call
 * and can fail or throw at chosen call numbers. RecordingView records questions, messages and
 * progress, and takes its answers from a queue. PresenceRulesFixture adds a Presence over the
 * database that sends through the fake mailer.
 */
#pragma once
// A program folder with departments, people and stays for the presence list, a recording view
// and a notice mail that fails where a test says.
#include <deque>
#include <memory>
#include <set>

#include "main/data/Catalogue.h"
#include "main/data/InOutMailer.h"
#include "main/records/presence/Presence.h"
#include "platform/text/cp932.h"
#include "tests/support/Fixture.h"
#include "main/data/RawSql.h"

// Lets gtest print QString values as quoted text in failure messages instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kptest {

struct FakeMail : kp::InOutMailer {
    // Thrown at call number dieAt so that it unwinds out of the code under test and nothing after
    // that call runs.
    struct Killed {};
    struct Call {
        QString code, direction, stay, points, at;  // at: "yyyy/MM/dd HH:mm:ss" told by the mail, empty for now
    };
    std::vector<Call> calls;
    std::set<int> failAt;  // 1-based call numbers that fail
    // Zero never matches, because calls holds at least one entry by the time it is compared.
    int dieAt = 0;         // the call at which the program "is killed": nothing after it runs
    kp::Value send(const QString& code, const QString& direction, const kp::Value& stay,
                   const kp::Value& points) override {
        return sendAt(code, direction, stay, points, {});
    }
    kp::Value sendAt(const QString& code, const QString& direction, const kp::Value& stay, const kp::Value& points,
                     const QDateTime& at) override {
        // The call is recorded before the kill and fail checks, so a killed or failed call still
        // shows in calls. With failAt {2}, the second call returns the 550 text and every other
        // call returns 0.
        calls.push_back({code, direction, stay.toText(), points.toText(),
                         at.isNull() ? QString() : at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))});
        if (static_cast<int>(calls.size()) == dieAt) throw Killed();
        if (failAt.count(static_cast<int>(calls.size()))) return kp::Value(QStringLiteral("550 mailbox unavailable"));
        return kp::Value(0);
    }
};

struct RecordingView : kp::PresenceView {
    QStringList asked, shown;
    std::deque<bool> answers;  // Yes when empty
    std::vector<std::pair<int, int>> progress;
    bool Ask(const QString& text) override {
        asked << text;
        // An empty queue answers Yes, so a test only queues answers up to the last question it
        // wants refused.
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void Show(const QString& text) override { shown << text; }
    void Progress(int done, int total) override { progress.emplace_back(done, total); }
};

class PresenceFixture : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // After a fatal failure in the base setup, no departments are added and the session is
        // left unchanged.
        if (HasFatalFailure()) return;
        addDept("D1", "Hall");
        addDept("D2", "Lab");
        kp::Session().LoginCode = kAdmin;
        kp::Session().MaintenanceRight = true;
    }

    void addDept(const QString& code, const QString& name) {
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', ?, ?)", {code, name});
    }
    void addOperator(const QString& code, const QStringList& depts) {
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', ?, ?)",
                         {code, QString(20, '1')});
        for (const QString& d : depts)
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('DEPT', ?, ?, '')", {code, d});
    }
    void addPerson(const QString& id, const QString& name, const QString& dept, long long stamp = 0) {
        kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Dept, stamp) VALUES (?, ?, ?, ?)", {id, name, dept, stamp});
    }
    void addStay(const QString& id, const QString& in, const QString& out = {}, const QString& place = "Hall",
                 int stamp = 0, const QString& target = {}) {
        kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, ?, ?, ?)",
                         {id, in, out.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(out), place, stamp,
                          target});
    }
    // The daily log of the fixture's day.
    QString dailyLog() {
        // The file name follows the fixture's now, not the clock. The file is decoded from CP932,
        // and a missing file gives an empty string.
        QFile f(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return kv::text::fromCp932(f.readAll());
    }
    long long total(const QString& id) {
        const kp::Rows r = kp::RawSql(kp::Db()).query("SELECT stamp FROM personal WHERE ID = ?", {id});
        // Returns -1 for an unknown ID, so it can be told apart from a stored stamp of 0.
        return r.empty() ? -1 : static_cast<long long>(r[0][0].toNumber());
    }
    // "out|stamp|place|target" of a stay, or "absent".
    QString stay(const QString& id, const QString& in) {
        const kp::Rows r = kp::RawSql(kp::Db()).query(
            "SELECT out_date, stamp, prace, target FROM inout WHERE id = ? AND in_date = ?", {id, in});
        if (r.empty()) return QStringLiteral("absent");
        return QStringList{r.text(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3)}.join('|');
    }
    int stayCount() { return static_cast<int>(kp::RawSql(kp::Db()).query("SELECT count(*) FROM inout")[0][0].toNumber()); }
};

// The presence rules over the fixture's folder, their notices going to a fake mailer.
class PresenceRulesFixture : public PresenceFixture {
protected:
    void SetUp() override {
        PresenceFixture::SetUp();
        if (HasFatalFailure()) return;
        presence_ = std::make_unique<kp::Presence>(kp::Db(), mail);
    }
    kp::Presence& presence() { return *presence_; }

    // Declared before presence_, so the mailer is built before the Presence that uses it and is
    // destroyed after it.
    FakeMail mail;
    std::unique_ptr<kp::Presence> presence_;
};

}  // namespace kptest
