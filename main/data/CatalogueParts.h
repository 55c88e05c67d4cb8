#pragma once
// Inside the catalogue: the statement groups and the binding helpers they share. The build
// refuses it to a file compiled without KELVARA_CATALOGUE, which only the catalogue's files
// (main/data/Catalogue*.cpp) have.
#if !defined(KELVARA_CATALOGUE)
#error "CatalogueParts.h is the catalogue's own: statements come from GetSQL"
#endif
#include <QVariant>
#include <array>
#include <optional>

#include "main/data/Catalogue.h"

namespace kp::catalogue {

// The one maker of statements (Statement's constructor is private to it).
struct Maker {
    static Statement make(int number, QString text, QVariantList values) {
        return Statement(number, std::move(text), std::move(values));
    }
};

using Values = std::array<Value, 7>;  // [1]..[6] are P1..P6

// Statements over Ini, people, stays/absences/messages, the import journal, and the IDs brought
// into their stored form; nullopt for a number not theirs.
std::optional<Statement> SettingsStatement(int number, const Values& P);
std::optional<Statement> PeopleStatement(int number, const Values& P, const Depts* depts);
// `now`: the moment the caller gave (GetSQL with a Moment), null when it gave none.
std::optional<Statement> StayStatement(int number, const Values& P, const Depts* depts, const QDateTime* now);
std::optional<Statement> JournalStatement(int number, const Values& P);
std::optional<Statement> StoredIdStatement(int number, const Values& P);

[[noreturn]] void Fail(int number, const QString& why);

QVariant Null();
// The value as a text; Empty and Null give the database null.
QVariant Text(const Value& v);
// The value as a text; Empty and Null give the empty text.
QVariant TextOrEmpty(const Value& v);
// The value as a text; blank (Empty, Null, "") gives the database null.
QVariant TextOrNull(const Value& v);
// A whole number; `int32` limits it to 32 bits. Anything else fails the statement.
qlonglong Whole(int number, const Value& v, const char* what, bool int32 = false);
// A number (whole or not), or the database null when blank; a non-number fails the statement.
QVariant NumberOrNull(int number, const Value& v, const char* what);
// A caller's date-time in canonical form; anything that is not a real date-time fails.
QString DateTime(int number, const Value& v, const char* what);
// As DateTime, but blank gives the database null.
QVariant DateTimeOrNull(int number, const Value& v, const char* what);
// The moment the caller gave for a statement that stamps a change or counts back from it; a
// statement given none fails.
QDateTime GivenNow(int number, const QDateTime* now);
QString NowText(int number, const QDateTime* now);
// "<column> IN (?, ?, ...)" with the codes appended to `values`.
QString DeptIn(const QString& column, const Depts& depts, QVariantList& values);
// Refuses a department condition given as a value: departments come as a list.
void NoDeptValue(int number, const Value& v);

}  // namespace kp::catalogue
