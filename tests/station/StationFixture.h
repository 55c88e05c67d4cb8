/*
 * Test doubles for the station's view, questions, sound player and mailer, plus a fixture that
 * resets station-wide state before each test. Each double keeps what the station code hands it in
 * plain fields and answers with scripted values. Tests read FakeView's fields to see what the
 * screen shows, set FakePrompts' flags and hooks to script each question, and inspect FakeSound's
 * and FakeMail's lists afterwards. StationFixture seeds department D1. Its helpers insert people
 * and read stays, leaves and stamp totals directly with SQL, and at() moves the test clock within
 * one fixed day or to days after it.
 */
#pragma once
// Fakes for the station's view, questions, sounds and mail, and a fixture with people.
#include <QColor>
#include <QStringList>
#include <ostream>
#include <functional>
#include <optional>

#include "main/data/Catalogue.h"
#include "main/data/Points.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/data/VisitPurpose.h"
#include "main/station/Sound.h"
#include "main/station/StampPass.h"
#include "main/station/StationState.h"
#include "tests/support/Fixture.h"
#include "main/data/RawSql.h"

// Readable QStrings and colours in failure messages and traces.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
// These let gtest show QStrings in quotes and colours by their hex name when an expectation fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }

namespace kstest {

struct FakeView : kp::StationView {
    QString text1, label1, label3, label6;
    bool check2 = false;
    // Starts true, so the record control reads as enabled until the station turns it off.
    bool command2 = true;
    std::optional<QColor> panel;
    bool full = false;
    int historyRefreshes = 0;

    QString inputText() const override { return text1; }
    void setInputText(const QString& t) override { text1 = t; }
    bool wholeCode() const override { return check2; }
    void setWholeCode(bool t) override { check2 = t; }
    void setRecordEnabled(bool e) override { command2 = e; }
    void setNameLine(const QString& t) override { label1 = t; }
    void setGreeting(const QString& t) override { label6 = t; }
    void setUnregistered(const QString& t) override { label3 = t; }
    // An empty colour keeps the previous one, so panel holds the last colour actually set and
    // stays empty if none ever was.
    void setPanelColour(const std::optional<QColor>& c) override {
        if (c) panel = c;
    }
    void setFullLook(bool f) override { full = f; }
    QString historyPerson;
    std::optional<long long> present;
    // This also overwrites present, so present holds whichever count came last, from this call or
    // from showPresentCount.
    void refreshHistory(const QString& code, std::optional<long long> count) override {
        present = count;
        ++historyRefreshes;
        historyPerson = code;
    }
    void showPresentCount(std::optional<long long> count) override { present = count; }
    // Nothing is stored here: the text goes on to kp::MsgBox.
    void showMessage(const QString& text) override { kp::MsgBox(text); }
};

// Answers the questions as scripted and counts them.
struct FakePrompts : kp::StationPrompts {
    bool cancelMessage = false;
    bool cancelTarget = false;
    bool cancelMethod = false;
    QString target = QStringLiteral("Study");
    QString method = QStringLiteral("001");
    int messages = 0, targets = 0, methods = 0, fulls = 0;
    // Run while the question is up, before it is answered (another station's pass meanwhile).
    std::function<void()> whileTargetUp, whileMethodUp;

    bool CheckMsg(const QString&) override {
        ++messages;
        return !cancelMessage;
    }
    // The count and the hook come before the cancel check, so a test can act as another station
    // while the question is up, even when the answer is a cancel.
    std::optional<kp::Value> SelectTarget() override {
        ++targets;
        if (whileTargetUp) whileTargetUp();
        if (cancelTarget) return std::nullopt;
        return kp::Value(target);
    }
    std::optional<QString> SelectCMethod() override {
        ++methods;
        if (whileMethodUp) whileMethodUp();
        if (cancelMethod) return std::nullopt;
        return method;
    }
    void ShowFull() override { ++fulls; }
};

struct FakeSound : kp::SoundPlayer {
    QStringList played;
    void play(const QString& path) override { played << path; }
};

struct FakeMail : kp::InOutMailer {
    struct Call {
        QString code, direction;
        kp::Value stay, points;
        QDateTime at;  // the moment the notice tells; null: the time of sending
    };
    std::vector<Call> calls;
    kp::Value result = kp::Value(0);
    kp::Value send(const QString& code, const QString& direction, const kp::Value& stay,
                   const kp::Value& points) override {
        calls.push_back({code, direction, stay, points, {}});
        return result;
    }
    kp::Value sendAt(const QString& code, const QString& direction, const kp::Value& stay, const kp::Value& points,
                     const QDateTime& at) override {
        // Records the call through send, then sets the time on that last entry; both methods
        // return result, which is 0 unless a test changes it.
        send(code, direction, stay, points);
        calls.back().at = at;
        return result;
    }
};

class StationFixture : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // These station-wide values outlive a test, so they are reset before each one.
        kp::StationRun() = {};
        kp::LastStampSettings() = {};
        kp::LastTargetStyle() = kp::Value();
        // The department D1 that addPerson uses by default.
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', 'Sales', '')");
    }

    void addPerson(const QString& id, const QString& name, const QString& title = {}, const QString& bora = {},
                   const QString& dept = QStringLiteral("D1")) {
        kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES (?, ?, ?, ?, ?, 0)",
                         {id, name, dept, title, bora});
    }
    // The stays of a person, oldest first: (in_date, out_date, stamp, target).
    kp::Rows stays(const QString& id) {
        // Rows also carry prace as a fifth column.
        return kp::RawSql(kp::Db()).query("SELECT in_date, out_date, stamp, target, prace FROM inout WHERE id = ? ORDER BY in_date",
                              {id});
    }
    kp::Rows leaves(const QString& id) {
        return kp::RawSql(kp::Db()).query("SELECT leave_in_date, leave_out_date, leave_time FROM leave WHERE id = ?", {id});
    }
    long long total(const QString& id) {
        return static_cast<long long>(
            kp::RawSql(kp::Db()).query("SELECT stamp FROM personal WHERE ID = ?", {id})[0][0].toNumber());
    }
    void at(int h, int m, int s = 0, int dayOffset = 0) {
        // For example, at(10, 0) sets the clock to 10:00:00 on the fixed day, and at(0, 5, 0, 1)
        // sets it to 00:05:00 on the day after.
        setNow(QDateTime(QDate(2026, 4, 1).addDays(dayOffset), QTime(h, m, s)));
    }
};

}  // namespace kstest
