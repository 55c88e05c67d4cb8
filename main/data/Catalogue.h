#pragma once
// The statement catalogue: every statement the main program runs, by number, with its values
// bound. No statement text is ever built from data.
//
// Values are bound as texts unless a statement uses them as numbers; an Empty or Null value binds
// as the database null. "Now" and every date boundary counted from it come from the caller
// (a Moment, read from kp::Now()) and are bound.
// Date-times from callers pass the strict normaliser (DateText.h) and are stored canonically.
//
// Failures: when a statement cannot be built from its values (a date-time or number text that is
// not one, a statement 16 granularity other than "1" to "5", a department box without "|", a
// department condition passed as text, an overload that does not fit the number), GetSQL throws
// DbError naming the statement; nothing has run. Building runs no statement and writes nothing.
// An unknown number gives an empty statement, which fails when run.
//
// Statement 16's granularity P2 is "1" (P1 "yyyy/mm"), "2" ("yyyy/mm/dd"), "3" ("yyyy/mm/dd HH"),
// "4" ("yyyy/mm/dd HH:MM") or "5" (a date-time). Statement 18's unit P1 is one of "yyyy", "q",
// "m", "y", "d", "w", "ww", "h", "n", "s", moved by the signed count P2 from now.
#include <QDateTime>
#include <QStringList>
#include <array>
#include <vector>

#include "main/data/Database.h"
#include "main/data/ListedEnum.h"
#include "main/data/ReportFieldList.h"
#include "main/data/Statements.h"
#include "main/data/Value.h"

namespace kp {

// The statement of that number (a Stmt name) built from up to six values. Every value a
// statement binds comes from its caller: the entry (13) takes the place (P2, SYSTEM/NAME2) and
// the visit purpose (P3); the import of a stay (41) takes the place as P6.
Statement GetSQL(int number, const Value& P1 = {}, const Value& P2 = {}, const Value& P3 = {},
                 const Value& P4 = {}, const Value& P5 = {}, const Value& P6 = {});

// The moment a statement stamps a change with or counts back from: the entry and exit (13, 14),
// the purge's boundary (18), the history's first day (33), an absence's start and end (44, 45),
// the messages of the last 31 days (48), a message stored or read (49, 50, 53). The caller reads the clock; built without it, those statements fail.
// A statement as the daily log shows it: its text, then its values as literals in brackets.
QString StatementText(const Statement& st);

struct Moment {
    QDateTime at;
};
Statement GetSQL(int number, const Moment& now, const Value& P1 = {}, const Value& P2 = {}, const Value& P3 = {},
                 const Value& P4 = {}, const Value& P5 = {});

// A list of department codes narrowing people or stays, bound one placeholder per code. It takes
// the place of the department value: P3 of 1, 1001 and 16, P4 of 17, P1 of 19. An empty list
// matches no department; `all` (the administrator's departments) applies no condition. Without a
// list (the plain overload) there is no department condition.
struct Depts {
    QStringList codes;
    QStringList names;  // beside the codes, for lists that show them; the statements ignore them
    bool all = false;
    // Also the people whose department is empty or not registered (the administrator's people
    // search alone, statement 1101, where they are found and mended).
    bool unlisted = false;
};
Statement GetSQL(int number, const Depts& depts, const Value& P1 = {}, const Value& P2 = {},
                 const Value& P3 = {}, const Value& P4 = {}, const Value& P5 = {});

// One person as the people screen edits it, for statements 5 (insert) and 7 (update).
struct PersonFields {
    QString id;                // ID (5 stores it upper-cased; 7 finds the person by it)
    QString name;              // Name
    QString name2;             // Name2
    QString mail;              // Mail, addresses separated by ";"
    QString birthday;          // Birthday, a date text; empty for none
    bool male = false;         // Sex: LabelText 21 when set, else LabelText 16
    QString address;           // Addr
    QString tel, tel2;         // Tel, Tel2
    QString memo1, memo2, memo3;
    QString memo4, memo5;      // numbers; empty for none
    bool mailSend = false;     // MailSend: LabelText 182 when set, else 183
    QString department;        // Dept as "code|name"; empty for none (7 then keeps the stored one)
    QString title;             // title, the honorific
    bool titleBefore = false;  // bora: the honorific goes before the name; LabelText 184 when set, else empty
    QString points;            // stamp, a whole number
};
Statement GetSQL(int number, const PersonFields& fields);

// The columns statement 19 reads before the memo columns, in the order it reads them
// (ReportFieldList.h); the report finds each by its name here, and the catalogue's list of what it
// selects is checked against it.
KELVARA_LISTED_ENUM(ReportField, kReportFields, KELVARA_REPORT_FIELDS);

// The period and columns of the stay report that statement 19 reads.
struct ReportFields {
    QString firstDay;                   // first day of the period ("yy/mm/dd" or any date form)
    QString lastDay;                    // last day of the period, inclusive
    std::array<bool, 5> memoColumns{};  // add Memo1..Memo5 columns
};
// Statement 19; P2 "1" for closed stays only. The plain form has no department condition (P1 must
// be blank), the other narrows to the list.
Statement GetSQL(int number, const ReportFields& fields, const Value& P1 = {}, const Value& P2 = {});
Statement GetSQL(int number, const ReportFields& fields, const Depts& depts, const Value& P2 = {});

// The stay that the presence list enters with statement 130.
struct ZaisekiFields {
    QString purpose;  // visit purpose of the stay being entered
};
Statement GetSQL(int number, const ZaisekiFields& fields, const Value& P1 = {}, const Value& P2 = {},
                 const Value& P3 = {}, const Value& P4 = {}, const Value& P5 = {});

// What an open stay is, to the schema and every statement alike: a stay with no exit, or with an
// empty one (as a tool through the data source may write). `column` names its exit column.
QString OpenStay(const QString& column = QStringLiteral("out_date"));

// Statement 20: the 19 values of one person in stored column order.
Statement GetSQL(int number, const std::vector<Value>& person);

}  // namespace kp
