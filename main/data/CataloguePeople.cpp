// Statements over personal: searching, reading, inserting, changing and deleting people.
#include "main/data/CatalogueParts.h"
#include "main/data/DateText.h"
#include "main/data/ListEntry.h"
#include "main/data/TextTables.h"

namespace kp {
namespace catalogue {

namespace {

// The nineteen columns in stored order. Statements 1001 and 39 read them in this order, and
// statement 20 binds its values by position in it: index 4 is Birthday, 12 is Memo4, 13 is Memo5
// and 18 is stamp.
const QString kPersonColumns = QStringLiteral(
    "ID, Name, Name2, Mail, Birthday, Sex, Addr, Tel, Tel2, Memo1, Memo2, Memo3, Memo4, Memo5, "
    "MailSend, Dept, title, bora, stamp");

// Splitting works only because the constant separates its columns with exactly ", ". For example,
// alias "p" gives "p.ID, p.Name, …, p.stamp".
QString personColumns(const QString& alias) {
    QStringList cols = kPersonColumns.split(QStringLiteral(", "));
    for (QString& c : cols) c = alias + '.' + c;
    return cols.join(QStringLiteral(", "));
}

Statement st(int number, const QString& text, QVariantList values = {}) {
    return Maker::make(number, text, std::move(values));
}

// Wraps the typed text for a partial LIKE match: "ab" becomes "%ab%".
QString contains(const Value& v) { return QLatin1Char('%') + v.toText() + QLatin1Char('%'); }

// A birth date: a date, or a date-time at midnight as some exports write it; blank gives null.
QVariant birthDate(int number, const Value& v) {
    // The checks run in this order: blank, a date-time value, a date text, then a date-time text.
    // A date-time with any time other than midnight falls through to the failure.
    if (v.isBlank()) return Null();
    if (v.isDateTime()) {
        // Keeps the date part, so "2001/02/03 00:00:00" becomes "2001/02/03".
        if (v.toText().endsWith(QLatin1String(" 00:00:00"))) return v.toText().left(10);
    } else if (const auto d = NormalizeDate(v.toText())) {
        return *d;
    } else if (const auto t = NormalizeDateTime(v.toText()); t && t->endsWith(QLatin1String(" 00:00:00"))) {
        return t->left(10);
    }
    // This is thrown as a UserFailure that carries a message for the screen, not through Fail.
    throw UserFailure(QStringLiteral("%1「%2」は日付ではありません。").arg(LabelText(19), v.toText()),
                      QStringLiteral("statement %1: birth date \"%2\" is not a date").arg(number).arg(v.toText()));
}

// The department code of the people screen's box "code|name"; an empty box gives none.
std::optional<QString> deptOfBox(int number, const QString& box) {
    // An empty box means no department. Statement 5 then stores null, and statement 7 leaves Dept
    // out of its SET list.
    if (box.isEmpty()) return std::nullopt;
    if (!box.contains(QLatin1Char('|'))) Fail(number, QStringLiteral("department \"%1\" holds no \"|\"").arg(box));
    return ListEntryCode(box);
}

}  // namespace

// A null `depts` means the plain overload was used. In that case P[3] must not carry a department,
// and NoDeptValue refuses one.
std::optional<Statement> PeopleStatement(int number, const Values& P, const Depts* depts) {
    switch (number) {
    case 1: {
        // The values follow the placeholders in order, ID then Name. DeptIn then appends one value
        // per department code.
        QVariantList v{contains(P[1]), contains(P[2])};
        QString sql = QStringLiteral(
            "SELECT ID, Name, Dept, '' AS DeptName, Name2, Mail, Birthday, Sex, Addr, Tel, Tel2, Memo1, Memo2, "
            "Memo3, Memo4, Memo5, MailSend, title, bora, stamp FROM personal WHERE ID LIKE ? AND Name LIKE ?");
        if (depts) sql += QStringLiteral(" AND ") + DeptIn(QStringLiteral("Dept"), *depts, v);
        else NoDeptValue(number, P[3]);
        return st(number, sql, v);
    }
    case 1101: {
        // The search of statement 1 with each person's department name in its fourth column, read in
        // the same pass (the first department row of the code, as a look-up per row would find it).
        QVariantList v{contains(P[1]), contains(P[2])};
        QString sql = QStringLiteral(
            "SELECT p.ID, p.Name, p.Dept, (SELECT d.value2 FROM Ini d WHERE d.KEY1 = 'SYSTEM' AND d.KEY2 = 'DEPT' "
            "AND d.value1 = p.Dept LIMIT 1) AS DeptName, p.Name2, p.Mail, p.Birthday, p.Sex, p.Addr, p.Tel, "
            "p.Tel2, p.Memo1, p.Memo2, p.Memo3, p.Memo4, p.Memo5, p.MailSend, p.title, p.bora, p.stamp "
            "FROM personal p WHERE p.ID LIKE ? AND p.Name LIKE ?");
        // The parentheses keep the ID and Name conditions applying to the unlisted people as well;
        // without them, the OR would return every unlisted person.
        if (depts && depts->unlisted)
            sql += QStringLiteral(" AND (") + DeptIn(QStringLiteral("p.Dept"), *depts, v) + QStringLiteral(
                " OR COALESCE(p.Dept, '') = '' OR NOT EXISTS (SELECT 1 FROM Ini d WHERE d.KEY1 = 'SYSTEM' "
                "AND d.KEY2 = 'DEPT' AND d.value1 = p.Dept))");
        else if (depts) sql += QStringLiteral(" AND ") + DeptIn(QStringLiteral("p.Dept"), *depts, v);
        else NoDeptValue(number, P[3]);
        return st(number, sql, v);
    }
    case 1102:
        // A blank P1 binds null, and "Dept = NULL" matches no row, so the count is 0.
        return st(number, QStringLiteral("SELECT count(*) AS cnt FROM personal WHERE Dept = ?"), {Text(P[1])});
    case 1001: {
        QVariantList v{Text(P[1])};
        QString sql = QStringLiteral("SELECT ") + kPersonColumns + QStringLiteral(" FROM personal WHERE ID = ?");
        // With no name given, the statement still requires a stored Name, so a row whose Name is
        // null is not returned.
        if (P[2].isBlank()) {
            sql += QStringLiteral(" AND Name IS NOT NULL");
        } else {
            sql += QStringLiteral(" AND Name LIKE ?");
            v << contains(P[2]);
        }
        if (depts) sql += QStringLiteral(" AND ") + DeptIn(QStringLiteral("Dept"), *depts, v);
        else NoDeptValue(number, P[3]);
        return st(number, sql, v);
    }
    case 3:
        // The inner join returns nothing for a person whose department code has no SYSTEM/DEPT row
        // in Ini.
        return st(number, QStringLiteral("SELECT ") + personColumns(QStringLiteral("p")) + QStringLiteral(
            ", d.value2 AS DeptName FROM personal p JOIN Ini d ON d.KEY1 = 'SYSTEM' AND d.KEY2 = 'DEPT' "
            "AND d.value1 = p.Dept WHERE p.ID = ?"), {Text(P[1])});
    case 4:
        return st(number, QStringLiteral("SELECT count(*) AS cnt FROM personal WHERE ID = ?"), {Text(P[1])});
    case 15:
        return st(number, QStringLiteral("DELETE FROM personal WHERE ID = ?"), {Text(P[1])});
    case 32:
        // A person whose total was never set counts from 0.
        return st(number, QStringLiteral("UPDATE personal SET stamp = coalesce(stamp, 0) + ? WHERE ID = ?"),
                  {Whole(number, P[2], "points", true), Text(P[1])});
    case 39:
        return st(number, QStringLiteral("SELECT ") + kPersonColumns + QStringLiteral(" FROM personal WHERE ID = ?"),
                  {Text(P[1])});
    default:
        return std::nullopt;
    }
}

}  // namespace catalogue

using namespace catalogue;

Statement GetSQL(int number, const PersonFields& f) {
    // Every field is checked before anything is built, so a bad field fails the statement and none
    // is made.
    if (number != 5 && number != 7) Fail(number, QStringLiteral("does not read the people screen"));
    bool ok = false;
    // Blank points fail too, since an empty text does not convert. " 12 " is trimmed and gives 12.
    const qlonglong stamp = f.points.trimmed().toLongLong(&ok);
    if (!ok) Fail(number, QStringLiteral("points \"%1\" are not a whole number").arg(f.points));
    const QVariant birthday = birthDate(number, Value(f.birthday));
    const QVariant memo4 = NumberOrNull(number, Value(f.memo4), "Memo4");
    const QVariant memo5 = NumberOrNull(number, Value(f.memo5), "Memo5");
    const std::optional<QString> dept = deptOfBox(number, f.department);
    const QString sex = f.male ? LabelText(21) : LabelText(16);
    const QString mailSend = f.mailSend ? LabelText(182) : LabelText(183);
    const QString bora = f.titleBefore ? LabelText(184) : QString();
    // Text fields bind empty text when empty. Birthday, Memo4, Memo5 and Dept bind null instead.
    auto text = [](const QString& s) { return TextOrEmpty(Value(s)); };

    // The insert stores the ID upper-cased.
    if (number == 5) {
        return Maker::make(number, QStringLiteral("INSERT INTO personal (") + QStringLiteral(
            "ID, Name, Name2, Mail, Birthday, Sex, Addr, Tel, Tel2, Memo1, Memo2, Memo3, Memo4, Memo5, "
            "MailSend, Dept, title, bora, stamp") + QStringLiteral(
            ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {text(f.id.toUpper()), text(f.name), text(f.name2), text(f.mail), birthday, text(sex), text(f.address),
             text(f.tel), text(f.tel2), text(f.memo1), text(f.memo2), text(f.memo3), memo4, memo5, text(mailSend),
             dept ? QVariant(*dept) : Null(), text(f.title), text(bora), stamp});
    }
    // These values follow the SET list below, not the stored column order. Birthday, Memo4, Memo5
    // and MailSend come after stamp, so both lists must change together.
    QVariantList v{text(f.name), text(f.name2), text(f.mail), text(sex), text(f.address), text(f.tel), text(f.tel2),
                   text(f.memo1), text(f.memo2), text(f.memo3), text(f.title), text(bora), stamp, birthday,
                   memo4, memo5, text(mailSend)};
    QString sql = QStringLiteral(
        "UPDATE personal SET Name = ?, Name2 = ?, Mail = ?, Sex = ?, Addr = ?, Tel = ?, Tel2 = ?, "
        "Memo1 = ?, Memo2 = ?, Memo3 = ?, title = ?, bora = ?, stamp = ?, Birthday = ?, Memo4 = ?, "
        "Memo5 = ?, MailSend = ?");
    if (dept) {  // an empty box keeps the stored department
        sql += QStringLiteral(", Dept = ?");
        v << *dept;
    }
    sql += QStringLiteral(" WHERE ID = ?");
    // The update finds the person by the ID as given, without upper-casing it.
    v << text(f.id);
    return Maker::make(number, sql, v);
}

Statement GetSQL(int number, const std::vector<Value>& person) {
    if (number != 20) Fail(number, QStringLiteral("takes no row of values"));
    // The size check guarantees that the index switch below covers all nineteen columns.
    if (person.size() != 19)
        Fail(number, QStringLiteral("a person has 19 values, not %1").arg(person.size()));
    QVariantList v;
    for (size_t i = 0; i < person.size(); ++i) {
        const Value& x = person[i];
        switch (i) {
        case 4: v << birthDate(number, x); break;
        case 12: v << NumberOrNull(number, x, "Memo4"); break;
        case 13: v << NumberOrNull(number, x, "Memo5"); break;
        case 18: v << NumberOrNull(number, x, "stamp"); break;
        // Unlike statement 5, a blank text binds null here, so an empty field is stored as null,
        // not as empty text.
        default: v << TextOrNull(x); break;
        }
    }
    return Maker::make(number, QStringLiteral("INSERT INTO personal (") + kPersonColumns +
                                 QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     v);
}

}  // namespace kp
