#include "main/records/presence/Presence.h"

#include <algorithm>

#include "main/data/Clock.h"
#include "main/data/DateText.h"
#include "main/data/InOutMailer.h"
#include "main/data/ListEntry.h"
#include "main/data/Points.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"

namespace kp {
namespace {

QString pad(const QString& s, int width, const QString& prefix) { return (prefix + s).right(width); }

QDateTime timeOf(const QString& canonical) {
    const auto t = ParseDateTimeText(canonical);
    if (!t) throw std::runtime_error("\"" + canonical.toStdString() + "\" is not a date-time");
    return *t;
}

// A failure of a register with its reason; the transaction it happened in is rolled back.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QString failureText(const std::exception& e) {
    return ErrorText(e);
}

}  // namespace

bool DateBoxes::allEmpty() const {
    return year.isEmpty() && month.isEmpty() && day.isEmpty() && hour.isEmpty() && minute.isEmpty();
}

DateBoxes BoxesAt(const QDateTime& t) {
    return {t.toString(QStringLiteral("yyyy")), t.toString(QStringLiteral("MM")), t.toString(QStringLiteral("dd")),
            t.toString(QStringLiteral("HH")), t.toString(QStringLiteral("mm"))};
}

void PadDateBoxes(DateBoxes& b) {
    for (QString* s : {&b.month, &b.day, &b.hour, &b.minute})
        if (!s->isEmpty()) *s = pad(*s, 2, QStringLiteral("0"));
    static const QString yearPrefix[] = {{}, QStringLiteral("200"), QStringLiteral("20"), QStringLiteral("2")};
    if (b.year.size() >= 1 && b.year.size() <= 3) b.year = pad(b.year, 4, yearPrefix[b.year.size()]);
}

std::optional<SearchPoint> SearchPointOf(const DateBoxes& b) {
    if (b.allEmpty()) return SearchPoint{};
    // Each test stands alone; a box left empty in between lowers the granularity.
    std::optional<SearchPoint> p;
    const bool ym = !b.year.isEmpty() && !b.month.isEmpty();
    const QString month = b.year + QLatin1Char('/') + b.month;
    const QString day = month + QLatin1Char('/') + b.day;
    const QString hour = day + QLatin1Char(' ') + b.hour;
    if (ym) p = SearchPoint{1, month};
    if (ym && !b.day.isEmpty()) p = SearchPoint{2, day};
    if (ym && !b.day.isEmpty() && !b.hour.isEmpty()) p = SearchPoint{3, hour};
    if (ym && !b.day.isEmpty() && !b.hour.isEmpty() && !b.minute.isEmpty())
        p = SearchPoint{4, hour + QLatin1Char(':') + b.minute};
    return p;
}

Depts SearchDepts(const Depts& visible, const QStringList& chosenCodes) {
    Depts d;
    if (chosenCodes.isEmpty()) {
        d.codes = visible.codes;
        d.all = visible.all;
    } else {
        d.codes = chosenCodes;
    }
    return d;
}

bool StayTimeFormOk(const QString& t) {
    const auto at = [&](int pos, char c) { return t.size() >= pos && t[pos - 1] == QLatin1Char(c); };
    switch (t.size()) {
    case 10: return at(5, '/') && at(8, '/');
    case 16: return at(5, '/') && at(8, '/') && at(14, ':');
    case 19: return at(5, '/') && at(8, '/') && at(14, ':') && at(17, ':');
    default: return false;
    }
}

std::optional<QString> StayTime(const QString& text) {
    if (!StayTimeFormOk(text)) return std::nullopt;
    return NormalizeDateTime(text);
}

PresenceSetup Presence::Load() const {
    PresenceSetup s;
    const Settings settings = Settings::Load(db_);
    s.mailMode = settings.flag(setting::MailNotices);
    s.name2 = settings.name2();
    s.inHeader = settings.has(QStringLiteral("MENULABEL"), QStringLiteral("0001"));
    s.outHeader = settings.has(QStringLiteral("MENULABEL"), QStringLiteral("0002"));
    for (const Settings::Row& row : settings.group(QStringLiteral("TARGET")))
        if (row.key2 != QLatin1String("STYLE") && !row.value1.isEmpty()) s.purposes << row.value1;
    const Rows places = db_.query(GetSQL(StmtPlaces));
    for (size_t i = 0; i < places.size(); ++i) s.places << places.text(i, 0);
    return s;
}

std::vector<StayRow> Presence::Search(const SearchPoint& point, const QString& place, const Depts& depts) const {
    const Statement st =
        point.level == 0
            ? GetSQL(StmtPresentNow, depts, CanonicalDateTime(Now()), Value(), Value(place))
            : GetSQL(StmtPresenceAt, depts, point.text, QString::number(point.level), Value(), Value(place));
    const Rows rows = db_.query(st);
    std::vector<StayRow> out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < kStayColumns; ++c) out[i][static_cast<size_t>(c)] = rows.text(i, c);
    return out;
}

QStringList Presence::People(const Depts& depts) const {
    const Rows rows = db_.query(GetSQL(StmtSearchPersons, depts, QString(), QString()));
    QStringList items;
    for (size_t i = 0; i < rows.size(); ++i) items << ListEntry(rows.text(i, 0), rows.text(i, 1));
    return items;
}

std::optional<long long> Presence::PointsFor(const QString& in, const QString& out) const {
    if (out.isEmpty()) return CalcStamp(db_, 0);
    const auto from = StayTime(in);
    const auto to = StayTime(out);
    if (!from || !to) return std::nullopt;
    return CalcStamp(db_, static_cast<double>(MinuteBoundaries(timeOf(*from), timeOf(*to))));
}

RegisterEnd Presence::Register(StayForm& f, bool mailMode, PresenceView& view) {
    if (f.in.isEmpty() && f.out.isEmpty() && f.person.isEmpty()) return RegisterEnd::Nothing;
    const auto refuse = [&](int message) {
        view.Show(MsgText(message));
        return RegisterEnd::Refused;
    };
    if ((!f.in.isEmpty() && !StayTimeFormOk(f.in)) || (!f.out.isEmpty() && !StayTimeFormOk(f.out))) return refuse(25);
    if (f.in.isEmpty() && !f.out.isEmpty()) return refuse(27);
    if (!f.loadedIn.isEmpty() && !f.in.isEmpty() && f.in != f.loadedIn) {
        f.in = f.loadedIn;
        return refuse(26);
    }
    const std::optional<QString> in = f.in.isEmpty() ? std::optional<QString>(QString()) : StayTime(f.in);
    const std::optional<QString> out = f.out.isEmpty() ? std::optional<QString>(QString()) : StayTime(f.out);
    if (!in || !out) return refuse(22);

    const QString id = ListEntryCode(f.person);
    const bool remove = in->isEmpty() && out->isEmpty() && !f.loadedIn.isEmpty();
    if (remove && !view.Ask(MsgText(13))) return RegisterEnd::Declined;
    if (!remove) {
        if (f.points.isEmpty()) f.points = QStringLiteral("0");
        if (f.loadedPoints.isEmpty()) f.loadedPoints = QStringLiteral("0");
    }
    long long minutes = 0;
    try {
        if (id.isEmpty()) throw Refusal("no person is chosen");
        Transaction tx(db_);
        if (remove) {
            // The person's total keeps the points of a deleted stay.
            if (db_.execute(GetSQL(StmtDeleteStay, id, f.loadedIn)) == 0)
                throw Refusal("the stay no longer exists");
        } else {
            if (in->isEmpty()) throw Refusal("the in time is empty");
            const auto points = WholeNumber(f.points);
            const auto before = WholeNumber(f.loadedPoints);
            if (!points || !before)
                throw Refusal(QStringLiteral("points \"%1\" are not a whole number of 32 bits")
                                  .arg(points ? f.loadedPoints : f.points).toStdString());
            const long long difference = f.newRecord ? *points : *points - *before;
            if (f.newRecord) {
                if (!db_.query(GetSQL(StmtStayByKey, id, *in)).empty())
                    throw Refusal(QStringLiteral("%1 already has a stay entering at %2").arg(id, *in).toStdString());
                db_.execute(GetSQL(StmtInsertStay, ZaisekiFields{f.purpose}, id, *in, Value(*out), Value(f.place),
                                   Value(*points)));
            } else if (db_.execute(GetSQL(StmtSetStayOut, id, *in, Value(*out), Value(), Value(*points))) == 0) {
                // Its total would otherwise gain points of a stay that is gone.
                throw Refusal("the stay no longer exists");
            }
            db_.execute(GetSQL(StmtSetStayTarget, id, *in, f.purpose));
            db_.execute(GetSQL(StmtAddPersonStamp, id, Value(difference)));
            if (!out->isEmpty()) minutes = MinuteBoundaries(timeOf(*in), timeOf(*out));
        }
        tx.commit();
    } catch (const std::exception& e) {
        view.Show(failureText(e));
        return RegisterEnd::Failed;
    }

    // The change is committed: mails never wait inside a transaction.
    const auto mail = [&](const QString& direction, const Value& stay, const Value& points) {
        if (!view.Ask(MsgText(32))) return true;
        return InOutMailSucceeded(mail_.send(id, direction, stay, points));
    };
    if (f.loadedIn.isEmpty() && !in->isEmpty() && mailMode && !mail(QStringLiteral("I"), QString(), QString())) {
        view.Show(MsgText(8));
        return RegisterEnd::MailFailed;
    }
    if (f.loadedOut.isEmpty() && !out->isEmpty() && mailMode &&
        !mail(QStringLiteral("O"), Value(minutes), Value(f.points))) {
        view.Show(MsgText(8));
        return RegisterEnd::MailFailed;
    }
    view.Show(MsgText(12));
    return RegisterEnd::Done;
}

MassExitResult Presence::MassExit(const std::vector<StayRow>& rows, bool mailMode, PresenceView& view) {
    MassExitResult r;
    if (!view.Ask(MsgText(28))) return r;
    r.ran = true;
    const bool mails = mailMode && view.Ask(MsgText(32));
    const int total = static_cast<int>(rows.size());
    struct Closed {
        int row;
        long long minutes, points;
    };
    // Stays are closed a batch at a time: each batch is one short transaction (a commit waits for
    // the disk), and window events and mails run only between batches.
    constexpr int kBatch = 50;
    for (int first = 0; first < total && r.error.isEmpty(); first += kBatch) {
        view.Progress(first, total);
        std::vector<Closed> closed;
        int skipped = 0;
        try {
            Transaction tx(db_);
            for (int k = first; k < std::min(total, first + kBatch); ++k) {
                const StayRow& row = rows[static_cast<size_t>(k)];
                // Listed as closed (within the present minute, or later by hand): its times stay.
                if (!row[4].isEmpty()) {
                    ++skipped;
                    continue;
                }
                // Closed meanwhile (at the station, by hand): never closed a second time.
                const Rows stay = db_.query(GetSQL(StmtStayByKey, row[0], row[3]));
                if (stay.empty() || !stay.text(0, 2).isEmpty()) {
                    ++skipped;
                    continue;
                }
                const QDateTime now = Now();
                const long long minutes = MinuteBoundaries(timeOf(row[3]), now);
                const long long points = CalcStamp(db_, static_cast<double>(minutes));
                db_.execute(GetSQL(StmtSetStayOut, row[0], row[3], CanonicalDateTime(now), Value(), Value(points)));
                closed.push_back({k, minutes, points});
            }
            tx.commit();
        } catch (const std::exception& e) {
            r.error = QString::fromStdString(e.what());
            view.Show(failureText(e));
            break;
        }
        r.closed += static_cast<int>(closed.size());
        r.skipped += skipped;
        if (!mails) continue;
        for (const Closed& c : closed) {
            view.Progress(c.row, total);
            const StayRow& row = rows[static_cast<size_t>(c.row)];
            const Value sent = mail_.send(row[0], QStringLiteral("O"), Value(c.minutes), Value(c.points));
            if (!InOutMailSucceeded(sent)) r.failures << row[0] + QStringLiteral(" ") + row[1] + QStringLiteral(": ") + sent.toText();
        }
    }
    view.Progress(total, total);
    if (!r.failures.isEmpty()) view.Show(MsgText(8) + QStringLiteral("\r\n") + r.failures.join(QStringLiteral("\r\n")));
    if (r.error.isEmpty()) view.Show(MsgText(12));
    return r;
}

}  // namespace kp
