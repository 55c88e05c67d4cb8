#include "main/station/StampPass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "main/data/Catalogue.h"
#include "main/data/FieldText.h"
#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/DateText.h"
#include "main/data/FirstRow.h"
#include "main/data/Points.h"
#include "main/data/TextTables.h"
#include "main/station/LeaveTime.h"
#include "main/station/Sound.h"

namespace kp {

long long WallSeconds(const QDateTime& from, const QDateTime& to) {
    return from.date().daysTo(to.date()) * 86400 + from.time().secsTo(to.time());
}

QString NameLine(const QString& name, const QString& title, const QString& bora) {
    if (bora == LabelText(184)) return title + QLatin1Char(' ') + name;
    return name + QLatin1Char(' ') + title;
}

namespace {

QDateTime storedTime(const Value& v) {
    const auto t = ParseDateTimeText(v.toText());
    if (!t) throw std::runtime_error("not a date-time: \"" + v.toText().toStdString() + "\"");
    return *t;
}

int columnOr(const Rows& rows, const char* name, int fallback) {
    const int c = rows.column(QString::fromLatin1(name));
    return c >= 0 ? c : fallback;
}

}  // namespace

std::optional<long long> StampPass::GetNumberOfRooms(Database& db) {
    try {
        const Rows rows = db.query(GetSQL(StmtCountPresent));
        if (rows.empty() || rows[0].empty()) throw std::runtime_error("no count");
        bool ok = false;
        const double n = rows[0][0].toNumber(&ok);
        if (!ok) throw std::runtime_error("no count");
        return static_cast<long long>(n);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool StampPass::oldEnough(const Value& stamp, const QDateTime& now) const {
    const QDateTime t = storedTime(stamp);
    return s_.interval <= static_cast<double>(WallSeconds(t, now)) / 60.0;
}

PassResult StampPass::Typed() {
    view_.setRecordEnabled(false);
    view_.setGreeting(QString());
    view_.setNameLine(QString());
    view_.setUnregistered(QString());
    QString raw = view_.inputText();
    if (!view_.wholeCode() && !raw.isEmpty()) raw.chop(1);
    if (raw.isEmpty()) {
        view_.setInputText(QString());
        view_.setPanelColour(s_.colour0);
        endTyped();
        return {};
    }
    // A code typed with blanks around it or in full-width letters or digits is the person's ID
    // in its stored form.
    return run(StoredIdText(raw), false);
}

PassResult StampPass::Card(const QString& readerResult) {
    // A card identifier is used whole whatever the check-digit box says: the register stores
    // all sixteen digits, so dropping the last one would miss every card.
    const QString id = readerResult.mid(4);
    view_.setInputText(id);
    if (id.isEmpty()) {
        endCard();
        return {};
    }
    return run(id.toUpper(), true);
}

void StampPass::abandon(bool card) {
    view_.setNameLine(QString());
    view_.setInputText(QString());
    if (!card) readyForNext();
}

// A typed pass always ends with an empty code field (the next scan is read alone) and the box
// back at the setting: a tick or untick by hand holds for one pass only.
void StampPass::readyForNext() {
    view_.setInputText(QString());
    view_.setRecordEnabled(true);
    view_.setWholeCode(s_.digitWhole);
}

std::optional<long long> StampPass::endTyped() {
    readyForNext();
    return endCard();
}

std::optional<long long> StampPass::endCard() {
    const auto present = GetNumberOfRooms(db_);
    if (s_.maxRooms != 0) view_.setFullLook(s_.isFull(present));
    return present;
}

PassResult StampPass::run(const QString& code, bool card) {
    PassResult result;
    try {
        if (!prompts_.CheckMsg(code)) {
            abandon(card);
            result.end = PassEnd::Abandoned;
            return result;
        }
        if (card) {
            view_.setGreeting(QString());
            view_.setNameLine(QString());
        }
        const Rows person = db_.query(GetSQL(StmtPersonWithDeptName, code));
        if (person.empty()) {
            result.unregistered = true;
            view_.setUnregistered(LabelText(148));
            view_.setInputText(QString());
            card ? endCard() : endTyped();
            return result;
        }
        const Person p{code, NameLine(person.text(0, columnOr(person, "Name", 1)),
                                      person.text(0, columnOr(person, "title", 16)),
                                      person.text(0, columnOr(person, "bora", 17)))};
        const Step step = decideAndRecord(p, card, result.decision);
        switch (step) {
        case Step::Refused:
            // Another station may have filled the room meanwhile: the count said is the one refused on.
            view_.showPresentCount(endCard());
            [[fallthrough]];
        case Step::Abandoned:
            result.refused = step == Step::Refused;
            result.end = PassEnd::Abandoned;
            return result;
        case Step::MailFailed:
            if (!card) readyForNext();
            view_.showMessage(MsgText(8));
            result.end = PassEnd::Failed;
            return result;
        case Step::Done:
        case Step::Kept:
            break;
        }
        // One count serves the full look and the status bar.
        const auto present = card ? endCard() : endTyped();
        view_.refreshHistory(code, present);
        return result;
    } catch (const std::exception& e) {
        // A name left on the panel with no greeting would read as a recorded pass.
        if (!committed_) {
            view_.setNameLine(QString());
            view_.setGreeting(QString());
            view_.setPanelColour(s_.colour0);
        }
        view_.showMessage(ErrorText(e));
        if (!card) readyForNext();
        result.end = PassEnd::Failed;
        return result;
    }
}

StampPass::Latest StampPass::readLatest(const QString& code) {
    Latest l;
    // The latest stay whenever it begins: one that begins ahead of the clock is still the
    // person's, named rather than doubled.
    const Rows stays = QueryFirstRow(db_, GetSQL(StmtStaysOfPerson, code));
    if (stays.empty()) return l;
    const Row& stay = stays[0];
    l.found = true;
    l.stay = stay[static_cast<size_t>(columnOr(stays, "id", 0))];
    l.in = stay[static_cast<size_t>(columnOr(stays, "in_date", 1))];
    l.out = stay[static_cast<size_t>(columnOr(stays, "out_date", 2))];
    if (!s_.leaving || !l.out.isBlank()) return l;
    const Rows leaves = db_.query(GetSQL(StmtLeavesOfStay, l.stay, l.in));
    if (leaves.empty()) return l;
    l.away = true;
    l.leaveIn = leaves[0][static_cast<size_t>(columnOr(leaves, "leave_in_date", 2))];
    l.leaveOut = leaves[0][static_cast<size_t>(columnOr(leaves, "leave_out_date", 3))];
    return l;
}

// The interval runs from the stay's latest recorded time: its exit, entry, step-out or return.
// A card left on the reader thus never turns a step-out into a return at once, and a repeated
// read within the interval asks nothing.
StampPass::Decision StampPass::decide(const Latest& l, const QDateTime& now) const {
    const auto after = [&](const Value& since, Plan plan) {
        return Decision{oldEnough(since, now) ? plan : Plan::TooSoon, since};
    };
    if (!l.found) return {Plan::Entry, Value()};
    if (!l.out.isBlank()) return after(l.out, Plan::Entry);
    if (!s_.leaving) return after(l.in, Plan::Exit);
    if (!l.away) return after(l.in, Plan::Ask);
    if (l.leaveOut.isBlank()) return after(l.leaveIn, Plan::ComeBack);
    return after(l.leaveOut, Plan::Exit);
}

StampPass::Step StampPass::decideAndRecord(const Person& p, bool card, QString& decision) {
    // One reading of the clock for the whole pass: the decision, the stored times and the points
    // counted from them all see the same moment, however long a dialog or the write lock takes.
    const QDateTime now = Now();
    // Read without the lock to know what to ask: a question is never up while this station holds
    // the write lock, which another station's pass would wait on.
    const Latest seen = readLatest(p.code);
    Decision d = decide(seen, now);
    if (d.plan == Plan::TooSoon) return tooSoon(p, d.since, now);
    Value target;
    if (d.plan == Plan::Entry) {
        if (refusedFull(card)) return Step::Refused;
        view_.setPanelColour(s_.colour1);
        view_.setNameLine(p.nameLine);
        const std::optional<Value> answer = prompts_.SelectTarget();
        if (!answer) {
            abandon(card);
            return Step::Abandoned;
        }
        target = *answer;
    } else if (d.plan == Plan::Ask) {
        const std::optional<QString> method = prompts_.SelectCMethod();
        if (!method) {
            abandon(card);
            return Step::Abandoned;
        }
        d.plan = *method == QLatin1String("001") ? Plan::Exit : Plan::StepOut;
    }
    // Decided again under the write lock from what is stored now: the pass records only what it
    // decided (and asked) on, so two stations passing one person at once record it once, and
    // the last free place is taken once.
    Step step;
    QString recorded;
    {
        Transaction tx(db_);
        const Latest stored = readLatest(p.code);
        if (stored != seen) return storedMeanwhile(p, stored);
        if (d.plan == Plan::Entry && s_.refused && s_.isFull(GetNumberOfRooms(db_))) {
            step = Step::Refused;
        } else {
            switch (d.plan) {
            case Plan::Entry:
                step = entry(p, tx, target, now), recorded = QStringLiteral("I");
                break;
            case Plan::StepOut:
                step = stepOut(p, tx, seen.in, now), recorded = QStringLiteral("CI");
                break;
            case Plan::ComeBack:
                step = comeBack(p, tx, seen.in, seen.leaveIn, now), recorded = QStringLiteral("CO");
                break;
            default:
                step = exit(p, tx, seen.in, now), recorded = QStringLiteral("O");
                break;
            }
        }
    }
    // The full notice is a window: it is never up while this station holds the write lock.
    if (step == Step::Refused) {
        view_.setPanelColour(s_.colour0);
        view_.setNameLine(QString());
        showFull(card);
    }
    if (step != Step::Kept && step != Step::Refused) decision = recorded;
    return step;
}

// Within the interval the pass records nothing and says nothing (a card left on the reader). A
// latest time that lies ahead of the clock (typed by hand, or stored by a station whose clock
// runs ahead: an entry, exit, step-out or return) would keep the person out without a word until
// then: the panel names it.
StampPass::Step StampPass::tooSoon(const Person& p, const Value& latest, const QDateTime& now) {
    if (WallSeconds(storedTime(latest), now) < 0) {
        const QString at = latest.toText().left(16);
        view_.setNameLine(p.nameLine);
        view_.setGreeting(QStringLiteral("記録済みの時刻 %1 が現在より後のため記録しません。").arg(at));
        WriteLog(LogTimePrefix() + QStringLiteral("入退室画面 記録済みの時刻が現在より後 ID=%1 %2").arg(p.code, latest.toText()));
    }
    return Step::Kept;
}

// The person's stay changed while the pass waited for a question or the lock: another station
// (or a clerk, or an import) recorded it. The panel names what is stored; the next read decides
// from it.
StampPass::Step StampPass::storedMeanwhile(const Person& p, const Latest& stored) {
    QString what, at;
    if (!stored.found) {
        what = QStringLiteral("記録が変わった");
    } else if (!stored.out.isBlank()) {
        what = QStringLiteral("退室"), at = stored.out.toText();
    } else if (stored.away && !stored.leaveOut.isBlank()) {
        what = QStringLiteral("戻り"), at = stored.leaveOut.toText();
    } else if (stored.away) {
        what = QStringLiteral("外出"), at = stored.leaveIn.toText();
    } else {
        what = QStringLiteral("入室"), at = stored.in.toText();
    }
    view_.setPanelColour(s_.colour0);
    view_.setNameLine(p.nameLine);
    view_.setGreeting(at.isEmpty() ? QStringLiteral("ほかの端末で記録が変わったため記録しません。もう一度読み取ってください。")
                                   : QStringLiteral("%1 の%2が記録済みのため記録しません。").arg(at.left(16), what));
    WriteLog(LogTimePrefix() + QStringLiteral("入退室画面 待つ間に記録が変わったため記録せず ID=%1 %2 %3").arg(p.code, what, at));
    return Step::Kept;
}

bool StampPass::mailed(const QString& code, const QString& direction, const Value& stay, const Value& points,
                       const QDateTime& at) {
    if (!s_.mailMode) return true;
    return InOutMailSucceeded(mail_.sendAt(code, direction, stay, points, at));
}

// The count is the one before this entry: with a capacity of 30 the 31st is refused.
bool StampPass::refusedFull(bool card) {
    if (!s_.refused || !s_.isFull(GetNumberOfRooms(db_))) return false;
    showFull(card);
    return true;
}

void StampPass::showFull(bool card) {
    view_.setFullLook(true);
    if (s_.anotherWindows) prompts_.ShowFull();
    if (!card) readyForNext();
}

// A person has one open stay. One that is not the latest (a stay stored after it by hand, or a
// pair an older file still holds) is named, and nothing recorded.
StampPass::Step StampPass::openStayHeld(const Person& p, const QString& at) {
    view_.setPanelColour(s_.colour0);
    view_.setGreeting(QStringLiteral("%1 の入室が退室のないまま記録されているため記録しません。").arg(at.left(16)));
    WriteLog(LogTimePrefix() + QStringLiteral("入退室画面 退室のない入室があるため記録せず ID=%1 %2").arg(p.code, at));
    return Step::Kept;
}

StampPass::Step StampPass::entry(const Person& p, Transaction& tx, const Value& target, const QDateTime& now) {
    // Looked for under the write lock, whatever the file's index: a file that still holds a pair
    // has none to refuse the entry.
    const Rows open = db_.query(GetSQL(StmtOpenStayOfPerson, p.code));
    if (!open.empty()) return openStayHeld(p, open.text(0, 0));
    try {
        db_.execute(GetSQL(StmtInsertIn, Moment{now}, p.code, s_.name2, target));
    } catch (const DbError& e) {
        if (!e.refusedByRule()) throw;
        const Rows stored = db_.query(GetSQL(StmtOpenStayOfPerson, p.code));
        if (stored.empty()) throw;
        return openStayHeld(p, stored.text(0, 0));
    }
    tx.commit();
    committed_ = true;
    view_.setGreeting(s_.msgIn);
    sound_.play(s_.inSoundPath);
    return mailed(p.code, QStringLiteral("I"), Value(QString()), Value(QString()), now) ? Step::Done : Step::MailFailed;
}

StampPass::Step StampPass::exit(const Person& p, Transaction& tx, const Value& inDate, const QDateTime& now) {
    long long stay = MinuteBoundaries(storedTime(inDate), now);
    if (s_.leaving) {
        const Value absence = GetLeaveTime(db_, p.code, inDate);
        if (absence.isNull()) throw std::runtime_error("the absence minutes of the stay are null");
        bool ok = false;
        const double minutes = absence.toNumber(&ok);
        if (!ok) throw std::runtime_error("the absence minutes of the stay are not a number");
        stay -= static_cast<long long>(std::llround(minutes));
    }
    const long long computed = CalcStamp(db_, static_cast<double>(stay));
    const int points = static_cast<int>(std::min<long long>(computed, std::numeric_limits<int>::max()));
    // Closing and adding the points in one transaction: a failure leaves neither, so points are
    // never added to a stay that stays open (and counted again at its exit).
    if (db_.execute(GetSQL(StmtSetOut, Moment{now}, p.code, inDate, points)) == 0)
        throw std::runtime_error("the stay to close is no longer there");
    db_.execute(GetSQL(StmtAddPersonStamp, p.code, points));
    tx.commit();
    committed_ = true;
    QString greeting = ReplaceAll(s_.msgOut, QStringLiteral("{STAY}"), QString::number(stay));
    greeting = ReplaceAll(greeting, QStringLiteral("{POINT}"), QString::number(points));
    view_.setGreeting(greeting);
    view_.setPanelColour(s_.colour2);
    view_.setNameLine(p.nameLine);
    sound_.play(s_.outSoundPath);
    return mailed(p.code, QStringLiteral("O"), Value(static_cast<double>(stay)), Value(points), now)
               ? Step::Done : Step::MailFailed;
}

StampPass::Step StampPass::stepOut(const Person& p, Transaction& tx, const Value& inDate, const QDateTime& now) {
    db_.execute(GetSQL(StmtInsertLeave, Moment{now}, p.code, inDate));
    tx.commit();
    committed_ = true;
    view_.setPanelColour(s_.colour1);
    view_.setNameLine(p.nameLine);
    view_.setGreeting(s_.msgCIn);
    sound_.play(s_.inSoundPath);
    return Step::Done;
}

StampPass::Step StampPass::comeBack(const Person& p, Transaction& tx, const Value& inDate, const Value& leaveInDate,
                                    const QDateTime& now) {
    const long long away = MinuteBoundaries(storedTime(leaveInDate), now);
    const int minutes = static_cast<int>(std::clamp<long long>(away, std::numeric_limits<int>::min(),
                                                                std::numeric_limits<int>::max()));
    db_.execute(GetSQL(StmtCloseLeave, Moment{now}, p.code, inDate, minutes));
    tx.commit();
    committed_ = true;
    view_.setGreeting(s_.msgCOut);
    view_.setPanelColour(s_.colour2);
    view_.setNameLine(p.nameLine);
    sound_.play(s_.outSoundPath);
    return Step::Done;
}

}  // namespace kp
