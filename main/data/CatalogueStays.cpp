// Statements over inout, leave and MsgTable: stays, absences and messages.
#include <QRegularExpression>
#include <iterator>
#include <utility>

#include "main/data/CatalogueParts.h"
#include "main/data/CommonFunction.h"
#include "main/data/DateText.h"
#include "main/data/TextTables.h"

namespace kp {
namespace catalogue {

namespace {

Statement st(int number, const QString& text, QVariantList values = {}) {
    return Maker::make(number, text, std::move(values));
}

// A person's stays, latest first. Of stays that begin at one moment (an entry, its exit and a new
// entry all within a second), the open one is the later.
QString latestFirst(const QString& alias = {}) {
    return QStringLiteral(" ORDER BY %1in_date DESC, %2 DESC, %1out_date DESC").arg(alias, OpenStay(alias + QStringLiteral("out_date")));
}

const QString kStayColumns = QStringLiteral("id, in_date, out_date, prace, stamp, target");

// Stays of people whose department exists; others (no department, deleted people) are left out.
// CROSS JOIN keeps the stays as the outer loop: without statistics SQLite would otherwise start
// from the department rows and walk the stays once for each department.
const QString kJoinPersonDept = QStringLiteral(
    " CROSS JOIN personal p ON p.ID = i.id"
    " CROSS JOIN Ini d ON d.KEY1 = 'SYSTEM' AND d.KEY2 = 'DEPT' AND d.value1 = p.Dept");

// Date arithmetic on wall-clock texts, free of daylight-saving gaps.
QDateTime wall(const QDate& d, const QTime& t = QTime(0, 0)) { return QDateTime(d, t, Qt::UTC); }
QDateTime wall(const QDateTime& local) { return wall(local.date(), local.time()); }
QString text(const QDateTime& t) { return CanonicalDateTime(t); }

// The span [start, next) that statement 16's point in time names at its granularity.
std::pair<QString, QString> presenceSpan(const Value& when, const Value& granularity) {
    const QString g = granularity.toText().trimmed();
    const QString p1 = when.isDateTime() ? when.toText() : when.toText().trimmed();
    auto fail = [&]() -> std::pair<QString, QString> {
        Fail(16, QStringLiteral("\"%1\" is not a point in time of granularity %2").arg(p1, g));
    };
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})[/-](\d{1,2})(?:[/-](\d{1,2})(?:\s+(\d{1,2})(?::(\d{1,2})(?::(\d{1,2}))?)?)?)?$)"));
    if (g == QLatin1String("5")) {
        // A value that claims to be a date-time may still hold text that is none.
        const auto parsed = ParseDateTimeText(DateTime(16, when, "point in time"));
        if (!parsed) return fail();
        const QDateTime s = wall(*parsed);
        return {text(s), text(s.addSecs(1))};
    }
    static const int parts[] = {0, 2, 3, 4, 5};  // fields that granularity "1".."4" gives
    if (g.size() != 1 || g[0] < QLatin1Char('1') || g[0] > QLatin1Char('4'))
        Fail(16, QStringLiteral("granularity \"%1\" is not one of 1 to 5").arg(g));
    const int level = g[0].unicode() - '0';
    const auto m = re.match(p1);
    if (!m.hasMatch()) return fail();
    int given = 0;
    for (int k = 1; k <= 6 && m.hasCaptured(k); ++k) given = k;
    if (given != parts[level]) return fail();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), level >= 2 ? m.captured(3).toInt() : 1);
    const int hour = level >= 3 ? m.captured(4).toInt() : 0;
    const int minute = level >= 4 ? m.captured(5).toInt() : 0;
    const QTime time(hour, minute);
    if (!date.isValid() || !time.isValid()) return fail();
    const QDateTime s = wall(date, time);
    QDateTime next;
    switch (level) {
    case 1: next = s.addMonths(1); break;
    case 2: next = s.addDays(1); break;
    case 3: next = s.addSecs(3600); break;
    default: next = s.addSecs(60); break;
    }
    return {text(s), text(next)};
}

QString placeCondition(const Value& place, QVariantList& v) {
    if (place.toText().trimmed().isEmpty()) return {};
    v << place.toText();  // compared untrimmed, as typed
    return QStringLiteral(" AND i.prace = ?");
}

// The "+" keeps SQLite from seeking the person index once per listed code for every stay.
QString deptCondition(int number, const Depts* depts, const Value& asValue, QVariantList& v) {
    if (!depts) {
        NoDeptValue(number, asValue);
        return {};
    }
    return QStringLiteral(" AND ") + DeptIn(QStringLiteral("+p.Dept"), *depts, v);
}

const QString kPresenceColumns = QStringLiteral(
    "SELECT i.id, p.Name, d.value2 AS DeptName, substr(i.in_date, 1, 19) AS in_date, "
    "substr(i.out_date, 1, 19) AS out_date, i.prace, i.target, i.stamp FROM inout i");

// Stays present at some time during [start, next): begun before next and not ended before start.
// Four disjoint parts, each a short range of an index: stays that began within the span; closed
// stays that began earlier on the day of `start` and ended at or after it; closed stays that
// began on an earlier day and ended at or after `start` (they span a midnight: the small
// index of such stays); open stays that began before it. A "+" keeps SQLite off the index that
// would read every earlier stay.
Statement presenceAt(const Values& P, const Depts* depts) {
    const auto [start, next] = presenceSpan(P[1], P[2]);
    const QString day = start.left(10);
    const std::pair<QString, QVariantList> parts[] = {
        {QStringLiteral("i.in_date >= ? AND i.in_date < ?"), {start, next}},
        {QStringLiteral("i.in_date >= ? AND i.in_date < ? AND +i.out_date >= ?"), {day, start, start}},
        {QStringLiteral("i.out_date >= ? AND +i.in_date < ? AND substr(i.out_date, 1, 10) > substr(i.in_date, 1, 10)"),
         {start, day}},
        {OpenStay(QStringLiteral("i.out_date")) + QStringLiteral(" AND i.in_date < ?"), {start}},
    };
    QStringList arms;
    QVariantList v;
    for (const auto& [range, bounds] : parts) {
        v += bounds;
        QString arm = kPresenceColumns + kJoinPersonDept + QStringLiteral(" WHERE ") + range;
        arm += placeCondition(P[4], v);
        arm += deptCondition(16, depts, P[3], v);
        arms << arm;
    }
    return st(16, arms.join(QStringLiteral(" UNION ALL ")), v);
}

Statement presentNow(const Values& P, const Depts* depts) {
    QVariantList v{DateTime(17, P[1], "present instant")};
    QString sql = kPresenceColumns + kJoinPersonDept +
                  QStringLiteral(" WHERE ") + OpenStay(QStringLiteral("i.out_date")) + QStringLiteral(" AND i.in_date <= ?");
    sql += placeCondition(P[3], v);
    sql += deptCondition(17, depts, P[4], v);
    return st(17, sql, v);
}

// Statement 18's unit: the interval names of calendar arithmetic. The count is checked against
// the unit before any arithmetic, so that it can neither overflow nor be cut to 32 bits: a purge
// whose boundary came out as "now" would delete every closed stay.
QString purgeBoundary(const Value& unit, const Value& count, const QDateTime* given) {
    const qlonglong n = Whole(18, count, "count");
    const QString u = unit.toText().trimmed().toLower();
    struct Unit { const char* name; qlonglong perYear; };
    static const Unit units[] = {{"yyyy", 1}, {"q", 4}, {"m", 12}, {"d", 366}, {"y", 366}, {"w", 366},
                                 {"ww", 53}, {"h", 366 * 24}, {"n", 366 * 24 * 60}, {"s", 366 * 24 * 3600}};
    const Unit* found = nullptr;
    for (const Unit& x : units)
        if (u == QLatin1String(x.name)) found = &x;
    if (!found) Fail(18, QStringLiteral("unit \"%1\" is not one of yyyy, q, m, y, d, w, ww, h, n, s").arg(unit.toText()));
    auto outOfRange = [&] {
        Fail(18, QStringLiteral("count %1 of unit \"%2\" is out of range").arg(count.toText(), unit.toText()));
    };
    // Canonical texts have four-digit years, so no boundary lies 10000 years away.
    if (n > 10000 * found->perYear || n < -10000 * found->perYear) outOfRange();
    const QDateTime now = wall(GivenNow(18, given));
    QDateTime t;
    if (u == QLatin1String("yyyy")) t = now.addYears(static_cast<int>(n));
    else if (u == QLatin1String("q")) t = now.addMonths(static_cast<int>(n * 3));
    else if (u == QLatin1String("m")) t = now.addMonths(static_cast<int>(n));
    else if (u == QLatin1String("ww")) t = now.addDays(n * 7);
    else if (u == QLatin1String("h")) t = now.addSecs(n * 3600);
    else if (u == QLatin1String("n")) t = now.addSecs(n * 60);
    else if (u == QLatin1String("s")) t = now.addSecs(n);
    else t = now.addDays(n);  // d, y, w
    if (!t.isValid() || t.date().year() < 1 || t.date().year() > 9999) outOfRange();
    return text(t);
}

QVariant wholeOrNull(int number, const Value& v, const char* what, bool int32 = false) {
    if (v.isBlank()) return Null();
    return Whole(number, v, what, int32);
}

const QString kUnreadColumns = QStringLiteral(
    "SELECT p.ID, p.Name, m.Msg, m.ReadDate, m.fontsize, substr(m.RegDate, 1, 16) AS RegDate ");

// Statements over leave and MsgTable: absences and messages.
std::optional<Statement> absenceOrMessage(int number, const Values& P, const QDateTime* now) {
    switch (number) {
    case 43:
        return st(number, QStringLiteral(
            "SELECT id, in_date, leave_in_date, leave_out_date, leave_time FROM leave WHERE id = ? AND in_date = ?"),
            {Text(P[1]), DateTime(number, P[2], "in_date")});
    case 1043:
        // The absences of many stays at once, in the order statement 43 meets them: the stay
        // report reads a year's in one pass instead of one look-up per stay.
        return st(number, QStringLiteral(
            "SELECT id, in_date, leave_time FROM leave WHERE in_date >= ? AND in_date <= ? ORDER BY rowid"),
            {DateTime(number, P[1], "first in_date"), DateTime(number, P[2], "last in_date")});
    case 44:
        return st(number, QStringLiteral(
            "INSERT INTO leave (id, in_date, leave_in_date, leave_out_date, leave_time) VALUES (?, ?, ?, NULL, 0)"),
            {Text(P[1]), DateTime(number, P[2], "in_date"), NowText(number, now)});
    case 45:
        return st(number, QStringLiteral(
            "UPDATE leave SET leave_out_date = ?, leave_time = ? WHERE id = ? AND in_date = ? AND ") +
            OpenStay(QStringLiteral("leave_out_date")),
            {NowText(number, now), Whole(number, P[3], "minutes", true), Text(P[1]), DateTime(number, P[2], "in_date")});
    case 47:
        return st(number, kUnreadColumns + QStringLiteral(
            "FROM personal p LEFT JOIN MsgTable m ON m.Id = p.ID WHERE p.ID = ? AND m.ReadDate IS NULL"),
            {Text(P[1])});
    case 48: {
        QString sql = QStringLiteral(
            "SELECT p.ID, p.Name, substr(m.RegDate, 1, 16) AS RegDate, substr(m.ReadDate, 1, 16) AS ReadDate, "
            "m.fontsize, m.Msg FROM MsgTable m JOIN personal p ON p.ID = m.Id WHERE m.ReadDate IS NULL");
        QVariantList v;
        if (P[1].isBlank()) {
            sql += QStringLiteral(" OR m.RegDate >= ?");
            v << text(wall(GivenNow(number, now)).addDays(-31));
        }
        sql += QStringLiteral(" ORDER BY m.ReadDate IS NULL, m.ReadDate DESC");
        return st(number, sql, v);
    }
    case 49:
        return st(number, QStringLiteral(
            "UPDATE MsgTable SET Msg = ?, RegDate = ?, fontsize = ? WHERE Id = ? AND ReadDate IS NULL"),
            {TextOrEmpty(P[2]), NowText(number, now), Whole(number, P[3], "font size", true), Text(P[1])});
    case 50:
        return st(number, QStringLiteral(
            "INSERT INTO MsgTable (Id, Msg, fontsize, RegDate, ReadDate) VALUES (?, ?, ?, ?, NULL)"),
            {Text(P[1]), TextOrEmpty(P[2]), Whole(number, P[3], "font size", true), NowText(number, now)});
    case 51:
        return st(number, QStringLiteral("DELETE FROM MsgTable WHERE Id = ? AND ReadDate IS NULL"), {Text(P[1])});
    case 52:
        return st(number, kUnreadColumns + QStringLiteral(
            "FROM MsgTable m JOIN personal p ON p.ID = m.Id WHERE m.Id = ? AND m.ReadDate IS NULL"), {Text(P[1])});
    case 53:
        return st(number, QStringLiteral("UPDATE MsgTable SET ReadDate = ? WHERE Id = ? AND ReadDate IS NULL"),
                  {NowText(number, now), Text(P[1])});
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<Statement> StayStatement(int number, const Values& P, const Depts* depts, const QDateTime* now) {
    switch (number) {
    case 12:
        return st(number, QStringLiteral("SELECT ") + kStayColumns +
                              QStringLiteral(" FROM inout WHERE id = ?") + latestFirst(), {Text(P[1])});
    case 13:
        return st(number, QStringLiteral("INSERT INTO inout (") + kStayColumns +
                              QStringLiteral(") VALUES (?, ?, NULL, ?, 0, ?)"),
                  {Text(P[1]), NowText(number, now), TextOrEmpty(P[2]), TextOrEmpty(P[3])});
    case 1013:
        // The person's open stay, of which the schema allows one: what an entry refused by it
        // names. Letter case ignored, as the rule that refused it ignores it.
        return st(number, QStringLiteral("SELECT in_date FROM inout WHERE id = ? COLLATE NOCASE AND ") + OpenStay() +
                              QStringLiteral(" ORDER BY in_date"),
                  {Text(P[1])});
    case 14: {
        // Only an open stay that has begun is closed: an exit never lands before its entry, nor
        // over an exit already stored (a finished stay may begin at the same moment).
        const QString at = NowText(number, now);
        return st(number, QStringLiteral("UPDATE inout SET out_date = ?, stamp = ? WHERE id = ? AND in_date = ? AND ") +
                              OpenStay() + QStringLiteral(" AND in_date <= ?"),
                  {at, Whole(number, P[3], "points", true), Text(P[1]), DateTime(number, P[2], "in_date"), at});
    }
    case 33: {
        const qlonglong days = Whole(number, P[1], "days");
        const QString from = CanonicalDate(GivenNow(number, now).date().addDays(1 - days));
        return st(number, QStringLiteral(
            "SELECT i.id, p.Name, d.value2 AS DeptName, substr(i.in_date, 1, 16) AS in_date, "
            "substr(i.out_date, 1, 16) AS out_date, i.stamp, i.target, i.prace FROM inout i") + kJoinPersonDept +
            QStringLiteral(" WHERE i.in_date >= ? ORDER BY i.in_date DESC"), {from});
    }
    case 1033:
        // The history grid's row of a person's latest stay: what a pass has just recorded.
        return st(number, QStringLiteral(
            "SELECT i.id, p.Name, d.value2 AS DeptName, substr(i.in_date, 1, 16) AS in_date, "
            "substr(i.out_date, 1, 16) AS out_date, i.stamp, i.target, i.prace FROM inout i") + kJoinPersonDept +
            QStringLiteral(" WHERE i.id = ?") + latestFirst(QStringLiteral("i.")) + QStringLiteral(" LIMIT 1"), {Text(P[1])});
    case 35:
        return st(number, QStringLiteral("select count(*) from inout ") +
                              QStringLiteral("where in_date is not null and ") + OpenStay());
    case 16:
        return presenceAt(P, depts);
    case 17:
        return presentNow(P, depts);
    case 31:
        return st(number, QStringLiteral("select prace from inout group by prace order by prace "));
    case 140:
        return st(number, QStringLiteral("UPDATE inout SET stamp = ?, out_date = ? WHERE id = ? AND in_date = ?"),
                  {Whole(number, P[5], "points", true), DateTimeOrNull(number, P[3], "out_date"), Text(P[1]),
                   DateTime(number, P[2], "in_date")});
    case 141:
    case 38:
        return st(number, QStringLiteral("DELETE FROM inout WHERE id = ? AND in_date = ?"),
                  {Text(P[1]), DateTime(number, P[2], "in_date")});
    case 142:
        return st(number, QStringLiteral("UPDATE inout SET target = ? WHERE id = ? AND in_date = ?"),
                  {TextOrEmpty(P[3]), Text(P[1]), DateTime(number, P[2], "in_date")});
    case 37:
        return st(number, QStringLiteral("SELECT ") + kStayColumns +
                              QStringLiteral(" FROM inout WHERE id = ? AND in_date = ?"),
                  {Text(P[1]), DateTime(number, P[2], "in_date")});
    case 41:
        return st(number, QStringLiteral("INSERT INTO inout (") + kStayColumns +
                              QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?)"),
                  {TextOrNull(P[1]), DateTime(number, P[2], "in_date"), DateTimeOrNull(number, P[3], "out_date"),
                   TextOrEmpty(P[6]), wholeOrNull(number, P[4], "points"), TextOrNull(P[5])});
    case 18:
        return st(number, QStringLiteral("DELETE FROM inout WHERE NOT ") + OpenStay() + QStringLiteral(" AND out_date < ?"),
                  {purgeBoundary(P[1], P[2], now)});
    case 1044:
        // The stay import: a stay of the person still open that began before the end of a
        // finished stay being imported (other than the stay of the same start, which it
        // replaces). The "+" keeps SQLite on the small index of open stays rather than walking
        // every stay of the person once per imported stay.
        return st(number, QStringLiteral(
            "SELECT in_date, out_date FROM inout WHERE +id = ? AND ") + OpenStay() + QStringLiteral(
            " AND in_date < ? AND in_date <> ? ORDER BY in_date LIMIT 1"),
            {Text(P[1]), DateTime(number, P[3], "out_date"), DateTime(number, P[2], "in_date")});
    case 1045: {
        // The stay import: a stay of the person that is open, or begins after the start of an
        // open stay being imported (other than the stay of the same start); each part a short
        // range of an index.
        const QString start = DateTime(number, P[2], "in_date");
        return st(number, QStringLiteral(
            "SELECT in_date, out_date FROM inout WHERE +id = ? AND ") + OpenStay() + QStringLiteral(
            " AND in_date <> ? UNION ALL SELECT in_date, out_date FROM inout WHERE id = ? AND in_date > ? ORDER BY 1 LIMIT 1"),
            {Text(P[1]), start, Text(P[1]), start});
    }
    default:
        return absenceOrMessage(number, P, now);
    }
}

}  // namespace catalogue

QString OpenStay(const QString& column) {
    return QStringLiteral("(ifnull(%1, '') = '')").arg(column);
}

using namespace catalogue;

namespace {

// What statement 19 selects for each report field, in the fields' order.
constexpr std::pair<ReportField, const char*> kReportSelect[] = {
    {ReportField::Id, "p.ID"},
    {ReportField::Dept, "d.value2 AS DeptName"},
    {ReportField::Name, "p.Name"},
    {ReportField::InDay, "substr(i.in_date, 1, 10) AS in_day"},
    {ReportField::In, "substr(i.in_date, 1, 19) AS in_date"},
    {ReportField::Out, "substr(i.out_date, 1, 19) AS out_date"},
    {ReportField::Place, "i.prace"},
    {ReportField::Target, "i.target"},
    {ReportField::Stamp, "i.stamp"},
};
constexpr bool selectsEachFieldInOrder() {
    if (std::size(kReportSelect) != kReportFields) return false;
    for (int k = 0; k < kReportFields; ++k)
        if (static_cast<int>(kReportSelect[k].first) != k) return false;
    return true;
}
static_assert(selectsEachFieldInOrder(), "statement 19 selects the report fields in their order");

Statement stayReport(const ReportFields& f, const Depts* depts, const Value& P1, const Value& P2) {
    const int number = 19;
    const auto from = NormalizeDate(f.firstDay);
    const auto to = NormalizeDate(f.lastDay);
    if (!from) Fail(number, QStringLiteral("first day \"%1\" is not a date").arg(f.firstDay));
    if (!to) Fail(number, QStringLiteral("last day \"%1\" is not a date").arg(f.lastDay));
    const QString toNext = CanonicalDate(QDate::fromString(*to, QStringLiteral("yyyy/MM/dd")).addDays(1));
    QStringList selected;
    for (const auto& [field, column] : kReportSelect) selected << QLatin1String(column);
    QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", "));
    static const char* memos[] = {"Memo1", "Memo2", "Memo3", "Memo4", "Memo5"};
    for (size_t k = 0; k < f.memoColumns.size(); ++k)
        if (f.memoColumns[k]) sql += QStringLiteral(", p.") + QLatin1String(memos[k]);
    sql += QStringLiteral(" FROM inout i") + kJoinPersonDept + QStringLiteral(" WHERE i.in_date >= ? AND i.in_date < ?");
    QVariantList v{*from, toNext};
    if (P2.toText() == QLatin1String("1")) sql += QStringLiteral(" AND NOT ") + OpenStay(QStringLiteral("i.out_date"));
    if (depts) sql += QStringLiteral(" AND ") + DeptIn(QStringLiteral("+p.Dept"), *depts, v);
    else NoDeptValue(number, P1);
    sql += QStringLiteral(" ORDER BY p.ID, substr(i.in_date, 1, 10)");

    return Maker::make(number, sql, v);
}

}  // namespace

Statement GetSQL(int number, const ReportFields& fields, const Value& P1, const Value& P2) {
    if (number != 19) Fail(number, QStringLiteral("does not read the stay report screen"));
    return stayReport(fields, nullptr, P1, P2);
}

Statement GetSQL(int number, const ReportFields& fields, const Depts& depts, const Value& P2) {
    if (number != 19) Fail(number, QStringLiteral("does not read the stay report screen"));
    return stayReport(fields, depts.all ? nullptr : &depts, Value(), P2);
}

Statement GetSQL(int number, const ZaisekiFields& fields, const Value& P1, const Value& P2, const Value& P3,
                 const Value& P4, const Value& P5) {
    if (number != 130) Fail(number, QStringLiteral("does not read the presence list"));
    return Maker::make(number, QStringLiteral("INSERT INTO inout (") + kStayColumns +
                                 QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?)"),
                     {Text(P1), DateTime(number, P2, "in_date"), DateTimeOrNull(number, P3, "out_date"),
                      TextOrNull(P4), Whole(number, P5, "points", true), TextOrEmpty(Value(fields.purpose))});
}

}  // namespace kp
