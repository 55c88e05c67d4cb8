#pragma once
// The rules and database changes of the operators screen, without a screen: what a load shows,
// which departments an operator has, and what saving or deleting an operator does. Each change
// runs in one transaction. The screen (FormPass) only shows the results and forwards the clicks.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "main/data/Rights.h"

namespace kp {

class Database;

class OperatorRules {
public:
    explicit OperatorRules(Database& db) : db_(db) {}

    struct Operator {
        QString code;
        Rights rights;  // as stored; nothing for NULL
    };
    struct Department {
        QString code;
        QString name;
    };

    // The operators as stored, in the order read; the administrator's own operator row is then
    // given every right (it always holds them all).
    std::vector<Operator> Load();
    std::vector<Department> Departments();
    // The department codes of an operator's DEPT rows (the code upper-cased).
    QStringList DepartmentsOf(const QString& code);
    // True when the code is the administrator's (`kp::IsAdministrator`).
    bool IsAdministrator(const QString& code);

    // What a click comes to; the screen shows the MsgText entry named beside each.
    enum class Answer {
        Nothing,             // the new-operator marker left in the code field
        Saved,               // 12
        AskDelete,           // code, a blank and 13 (Yes/No)
        Deleted,             // 14
        NothingChosen,       // 0 and where to pick an operator: no row of the table chosen
        MissingCode,         // 0 naming the code box: no code typed
        Gone,                // the chosen operator no longer exists (deleted here or meanwhile)
        CodeTaken,           // 11
        CodeChanged,         // 29: the login code of an operator cannot be changed here
        NewCannotBeDeleted,  // 31
        CodeUnusable,        // 31 and CodeProblem: a new code holding a character no field takes
    };
    // Why a new code cannot be stored (named by the code box's caption), or the empty text.
    static QString CodeProblem(const QString& code);

    // The message the screen shows for an answer about the operator `code`; empty for Nothing
    // and AskDelete (the screen asks its own question).
    static QString AnswerText(Answer answer, const QString& code);

    // Save: `chosen` is the code chosen in the grid (upper-cased; the new-operator marker for a
    // new operator), `code` the code field (stored without the blanks around it; blanks alone are
    // no code), `departments` the codes selected in the list (empty
    // when the list is disabled; kept only when the rights list by department). The operator row
    // and its DEPT rows change in one transaction.
    Answer Save(const std::optional<QString>& chosen, const QString& code, const Rights& rights,
                const QStringList& departments);
    // Delete, first step: AskDelete when the chosen operator may be deleted.
    Answer CheckDelete(const std::optional<QString>& chosen, const QString& code);
    // Delete, after Yes: removes the operator row (its DEPT rows stay). Gone when it is gone.
    Answer Delete(const QString& code);

    // The marker of the new-operator row (LabelText entry 38).
    static QString NewMarker();

private:
    bool exists(const QString& code);
    Database& db_;
};

}  // namespace kp
