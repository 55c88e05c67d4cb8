/*
 * Builds the main program's numbered statements with their values bound, and the value conversions
 * they share. The GetSQL forms put P1 to P6 into Values behind an empty slot, so P[1] is P1, and
 * pass them to build. build asks the settings builder here, then the people, stay, journal and
 * stored-id builders, and takes the first statement offered. The helpers turn each Value into a
 * bound QVariant or stop with a DbError that names the statement number. A department list becomes
 * one placeholder per code.
 */
#include "main/data/Catalogue.h"

#include <cmath>

#include "main/data/CatalogueParts.h"
#include "main/data/CommonFunction.h"
#include "main/data/DateText.h"
#include "main/data/TextTables.h"

namespace kp {

namespace catalogue {

void Fail(int number, const QString& why) {
    // Callers count on this throwing: the switch cases that call it have no return or break after
    // it.
    throw DbError("statement " + std::to_string(number) + ": " + why.toStdString());
}

// A QVariant typed as QString but holding no value. Text and the ...OrNull helpers bind it for a
// database null.
QVariant Null() { return QVariant(QMetaType::fromType<QString>()); }

namespace {
// A null QString binds as the database null; an empty text must stay an empty text.
QVariant nonNull(const QString& s) { return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s); }
}  // namespace

QVariant Text(const Value& v) {
    // An empty value binds as null here, not as an empty text. TextOrEmpty is the form that keeps
    // an empty text.
    if (v.isEmpty() || v.isNull()) return Null();
    return nonNull(v.toText());
}

QVariant TextOrEmpty(const Value& v) { return nonNull(v.toText()); }

// Unlike Text, this binds the text as it comes and does not turn a null text into an empty one.
QVariant TextOrNull(const Value& v) { return v.isBlank() ? Null() : QVariant(v.toText()); }

qlonglong Whole(int number, const Value& v, const char* what, bool int32) {
    bool ok = false;
    double d = 0;
    // Numbers are taken as they are. A text is trimmed and must parse as a whole integer, so " 42
    // " gives 42 and "4.5" fails, while the number 4.5 fails the floor test below. Any other kind
    // of value leaves ok false and fails.
    if (v.isNumber()) {
        d = v.toNumber(&ok);
    } else if (v.isText()) {
        const QString t = v.toText().trimmed();
        const qlonglong n = t.toLongLong(&ok);
        d = static_cast<double>(n);
    }
    // 9e15 stays under 2^53, the bound up to which a double holds every integer exactly.
    if (!ok || std::floor(d) != d || std::fabs(d) > 9e15)
        Fail(number, QStringLiteral("%1 \"%2\" is not a whole number").arg(QLatin1String(what), v.toText()));
    if (int32 && (d < -2147483648.0 || d > 2147483647.0))
        Fail(number, QStringLiteral("%1 %2 is out of range").arg(QLatin1String(what), v.toText()));
    return static_cast<qlonglong>(d);
}

QVariant NumberOrNull(int number, const Value& v, const char* what) {
    if (v.isBlank()) return Null();
    bool ok = false;
    const double d = v.isNumber() ? v.toNumber(&ok) : v.toText().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        Fail(number, QStringLiteral("%1 \"%2\" is not a number").arg(QLatin1String(what), v.toText()));
    // Whole values bind as integers and others as doubles: "3" gives 3 and "2.5" gives 2.5, while
    // 1e16, being above the exact range, stays a double.
    if (std::floor(d) == d && std::fabs(d) < 9e15) return QVariant(static_cast<qlonglong>(d));
    return QVariant(d);
}

QString DateTime(int number, const Value& v, const char* what) {
    // A value that already holds a date-time passes its own text. Any other value must normalize,
    // or the statement fails.
    if (v.isDateTime()) return v.toText();
    const auto t = NormalizeDateTime(v.toText());
    if (!t) Fail(number, QStringLiteral("%1 \"%2\" is not a date-time").arg(QLatin1String(what), v.toText()));
    return *t;
}

QVariant DateTimeOrNull(int number, const Value& v, const char* what) {
    if (v.isBlank()) return Null();
    return DateTime(number, v, what);
}

QDateTime GivenNow(int number, const QDateTime* now) {
    // Statements that stamp a change need the caller's moment, so a missing or invalid one fails;
    // the clock is not read here.
    if (!now || !now->isValid()) Fail(number, QStringLiteral("takes the moment of the change; give it"));
    return *now;
}

QString NowText(int number, const QDateTime* now) { return CanonicalDateTime(GivenNow(number, now)); }

QString DeptIn(const QString& column, const Depts& depts, QVariantList& values) {
    QStringList marks;
    // Each code adds one placeholder and one value in the same order, so the marks line up with
    // values appended after earlier ones. Codes A and B on d.value1 give "d.value1 IN (?, ?)" and
    // two more values.
    for (const QString& code : depts.codes) {
        marks << QStringLiteral("?");
        values << code;
    }
    return column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void NoDeptValue(int number, const Value& v) {
    if (!v.isBlank()) Fail(number, QStringLiteral("departments must be given as a list of codes"));
}

namespace {

Statement st(int number, const QString& text, QVariantList values = {}) {
    return Maker::make(number, text, std::move(values));
}

// Who may see which departments (81): the administrator sees them all, an operator those listed
// under their DEPT rows. The administrator test is exact; a blank code is never the administrator.
Statement visibleDepts(const Value& P1) {
    // The login is bound twice, once for each placeholder. Text makes an empty login null, which
    // equals nothing, so neither the administrator test nor the DEPT lookup matches and no row
    // comes back.
    const QVariant login = Text(P1);
    return st(81, QStringLiteral(
        "SELECT d.KEY1, d.KEY2, d.value1, d.value2 FROM Ini d WHERE d.KEY1 = 'SYSTEM' AND d.KEY2 = 'DEPT' "
        "AND (EXISTS (SELECT 1 FROM Ini a WHERE a.KEY1 = 'SYSTEM' AND a.KEY2 = 'PASSWORD' AND a.value1 <> '' "
        "AND a.value1 = ? COLLATE BINARY) "
        "OR d.value1 IN (SELECT u.value1 FROM Ini u WHERE u.KEY1 = 'DEPT' AND u.KEY2 = ?)) "
        "ORDER BY d.value1"), {login, login});
}

}  // namespace

std::optional<Statement> SettingsStatement(int number, const Values& P) {
    // Fixed note texts stored with the users (21) and departments (25, 30) registered here.
    const QString kRegisteredUser = QString::fromUtf8("権限登録");
    const QString kRegisteredDept = QString::fromUtf8("部門登録");
    // A number this builder does not know gives nullopt, so build can ask the next builder.
    switch (number) {
    case -2:
        return st(number, QStringLiteral(
            "SELECT value1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = ?"), {Text(P[1])});
    case -1:
        return st(number, QStringLiteral("SELECT value1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'PASSWORD'"));
    case 0:
        return st(number, QStringLiteral(
            "SELECT value1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'PASSWORD' AND value1 = ?"), {Text(P[1])});
    case 2:
        return st(number, QStringLiteral("SELECT KEY2, value1, value2 FROM Ini WHERE KEY1 = 'MENULABEL'"));
    case 6:
        return st(number, QStringLiteral("SELECT KEY2, value1, value2 FROM Ini WHERE KEY1 = 'DATALABEL'"));
    case 8:
        return st(number, QStringLiteral("SELECT KEY1, KEY2, value1, value2 FROM Ini ORDER BY KEY2"));
    case 81:
        return visibleDepts(P[1]);
    case 82:
        // A blank code needs IS NULL, because a null bound to "value2 = ?" would match no row.
        if (P[1].isBlank())
            return st(number, QStringLiteral(
                "SELECT KEY1, KEY2, value1, value2 FROM Ini WHERE KEY1 = 'INFORMATION' AND value2 IS NULL"));
        return st(number, QStringLiteral(
            "SELECT KEY1, KEY2, value1, value2 FROM Ini WHERE KEY1 = 'INFORMATION' AND value2 = ?"),
            {Text(P[1])});
    case 9:
        return st(number, QStringLiteral(
            "UPDATE Ini SET value1 = ? WHERE KEY1 = 'SYSTEM' AND KEY2 = 'PASSWORD'"), {Text(P[1])});
    case 91:
        return st(number, QStringLiteral(
            "UPDATE Ini SET value1 = ? WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = ?"),
            {Text(P[2]), Text(Value(P[1].toText().toUpper()))});
    // Here and in 11 the keys come reversed: P2 is KEY2, P3 is KEY1, and P1 is the new value.
    case 10:
        return st(number, QStringLiteral("UPDATE Ini SET value1 = ? WHERE KEY1 = ? AND KEY2 = ?"),
                  {TextOrEmpty(P[1]), Text(P[3]), Text(P[2])});
    case 101:
        // The matched value2 is written back unchanged, so only value1 changes. A blank P4 picks
        // the row whose value2 is null, as in 82.
        if (P[4].isBlank())
            return st(number, QStringLiteral(
                "UPDATE Ini SET value1 = ?, value2 = NULL WHERE KEY1 = ? AND KEY2 = ? AND value2 IS NULL"),
                {TextOrEmpty(P[1]), Text(P[3]), Text(P[2])});
        return st(number, QStringLiteral(
            "UPDATE Ini SET value1 = ?, value2 = ? WHERE KEY1 = ? AND KEY2 = ? AND value2 = ?"),
            {TextOrEmpty(P[1]), Text(P[4]), Text(P[3]), Text(P[2]), Text(P[4])});
    case 102:
        return st(number, QStringLiteral(
            "INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES (?, ?, ?, ?, NULL)"),
            {TextOrEmpty(P[1]), TextOrEmpty(P[2]), TextOrEmpty(P[3]), TextOrEmpty(P[4])});
    case 11:
        return st(number, QStringLiteral("UPDATE Ini SET value2 = ? WHERE KEY1 = ? AND KEY2 = ?"),
                  {Text(P[1]), Text(P[3]), Text(P[2])});
    case 34:
    case 40:
        return st(number, QStringLiteral("SELECT value1 FROM Ini WHERE KEY1 = 'TARGET' AND KEY2 = ?"),
                  {Text(P[1])});
    case 36:
        return st(number, QStringLiteral(
            "SELECT KEY1, KEY2, value1, value2 FROM Ini WHERE KEY1 = ? AND KEY2 = ?"), {Text(P[1]), Text(P[2])});
    case 21:
        return st(number, QStringLiteral(
            "INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'USER', ?, ?, ?)"),
            {Text(P[1]), Text(P[2]), kRegisteredUser});
    case 22:
        return st(number, QStringLiteral(
            "UPDATE Ini SET value2 = ? WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = ?"),
            {Text(P[2]), Text(P[1])});
    case 23:
        return st(number, QStringLiteral(
            "DELETE FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = ?"), {Text(P[1])});
    case 24:
        return st(number, QStringLiteral(
            "SELECT value2 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = ?"), {Text(P[1])});
    case 25:
        return st(number, QStringLiteral(
            "INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', ?, ?, ?)"),
            {Text(P[1]), Text(P[2]), kRegisteredDept});
    case 26:
        return st(number, QStringLiteral(
            "UPDATE Ini SET value2 = ? WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' AND value1 = ?"),
            {Text(P[2]), Text(P[1])});
    case 27:
        return st(number, QStringLiteral(
            "DELETE FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' AND value1 = ?"), {Text(P[1])});
    case 28:
        return st(number, QStringLiteral(
            "SELECT KEY1, KEY2, value1, value2, note FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' "
            "AND value1 = ?"), {Text(P[1])});
    case 29:
        return st(number, QStringLiteral("DELETE FROM Ini WHERE KEY1 = 'DEPT' AND KEY2 = ?"), {Text(P[1])});
    case 30:
        return st(number, QStringLiteral(
            "INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('DEPT', ?, ?, '', ?)"),
            {Text(P[1]), Text(P[2]), kRegisteredDept});
    case 42:
        return st(number, QStringLiteral(
            "create table if not exists leave (id char(50) COLLATE NOCASE,in_date TEXT,leave_in_date TEXT,"
            "leave_out_date TEXT,leave_time integer,constraint pkey PRIMARY KEY (id,in_date,leave_in_date))"));
    case 46:
        return st(number, QStringLiteral(
            "create table if not exists MsgTable ( Id char(50) COLLATE NOCASE,  Msg TEXT,fontsize integer, "
            "RegDate TEXT, ReadDate TEXT )"));
    default:
        return std::nullopt;
    }
}

}  // namespace catalogue

using namespace catalogue;

namespace {

Statement build(int number, const Values& P, const Depts* depts, const QDateTime* now = nullptr) {
    // The first builder that claims the number wins, so a settings number shadows any later
    // builder that knows the same number. An unknown number ends as a statement with no text.
    if (auto s = SettingsStatement(number, P)) return *s;
    if (auto s = PeopleStatement(number, P, depts)) return *s;
    if (auto s = StayStatement(number, P, depts, now)) return *s;
    if (auto s = JournalStatement(number, P)) return *s;
    if (auto s = StoredIdStatement(number, P)) return *s;
    return Maker::make(number, {}, {});
}

}  // namespace

Statement GetSQL(int number, const Value& P1, const Value& P2, const Value& P3, const Value& P4,
                 const Value& P5, const Value& P6) {
    switch (number) {
    case 5:
    case 7:
        // These numbers need screen fields or a person's 19 values, which plain values cannot
        // carry. Fail throws, so no case falls through.
        Fail(number, QStringLiteral("reads the people screen; give its fields"));
    case 19:
        Fail(number, QStringLiteral("reads the stay report screen; give its fields"));
    case 130:
        Fail(number, QStringLiteral("reads the presence list; give its fields"));
    case 20:
        Fail(number, QStringLiteral("takes the 19 values of one person"));
    default:
        break;
    }
    // The empty first slot makes P[1] the first value. No departments and no moment are passed.
    return build(number, Values{Value(), P1, P2, P3, P4, P5, P6}, nullptr);
}

QString StatementText(const Statement& st) {
    QStringList shown;
    // For showing a statement: each bound value goes through SqlStr after its text form, and all
    // of them are listed in brackets after the text.
    for (const QVariant& x : st.values()) shown << SqlStr(Value(x.toString()));
    return st.text() + QStringLiteral(" [") + shown.join(QStringLiteral(", ")) + QLatin1Char(']');
}

Statement GetSQL(int number, const Moment& now, const Value& P1, const Value& P2, const Value& P3,
                 const Value& P4, const Value& P5) {
    return build(number, Values{Value(), P1, P2, P3, P4, P5, Value()}, nullptr, &now.at);
}

Statement GetSQL(int number, const Depts& depts, const Value& P1, const Value& P2, const Value& P3,
                 const Value& P4, const Value& P5) {
    // An unlisted department set is allowed for 1101 alone; any other number fails on it.
    if (depts.unlisted && number != 1101) Fail(number, QStringLiteral("lists no people outside the departments"));
    switch (number) {
    case 1:
    case 1001:
    case 1101:
    case 16:
    case 17:
        // The administrator's departments carry no condition at all.
        return build(number, Values{Value(), P1, P2, P3, P4, P5, Value()}, depts.all ? nullptr : &depts);
    case 19:
        Fail(number, QStringLiteral("reads the stay report screen; give its fields"));
    default:
        Fail(number, QStringLiteral("takes no list of departments"));
    }
}

}  // namespace kp
