/*
 * Holds the operators screen's decisions and its database writes. Each write runs inside a
 * Transaction that is committed only at the end of the success path; an early return leaves it
 * uncommitted. Save and CheckDelete compare the grid choice with the typed code to reject a
 * changed code before touching any data; Save then writes the operator row and replaces its
 * department rows. Load, Departments and DepartmentsOf read through Settings::Load.
 */
#include "main/operators/OperatorRules.h"

#include "main/data/Catalogue.h"
#include "main/data/Database.h"
#include "main/data/FieldText.h"
#include "main/data/Session.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"

namespace kp {

QString OperatorRules::AnswerText(Answer answer, const QString& code) {
    switch (answer) {
    case Answer::Saved: return MsgText(12);
    case Answer::Deleted: return MsgText(14);
    case Answer::NothingChosen:
        return MsgText(0) + QStringLiteral("\r\n") +
               QStringLiteral("表で担当者の行（新しく登録するときは「%1」の行）を選んでください。").arg(NewMarker());
    case Answer::MissingCode: return MissingFieldText(LabelText(3));
    case Answer::CodeTaken: return MsgText(11);
    case Answer::CodeChanged: return MsgText(29);
    case Answer::NewCannotBeDeleted: return MsgText(31);
    case Answer::CodeUnusable: return MsgText(31) + QStringLiteral("\r\n") + CodeProblem(code);
    case Answer::Gone: return QString::fromUtf8("担当者 %1 は削除されています。").arg(code);
    case Answer::Nothing:
    case Answer::AskDelete: break;
    }
    return {};
}

QString OperatorRules::NewMarker() { return LabelText(38); }

std::vector<OperatorRules::Operator> OperatorRules::Load() {
    const Settings s = Settings::Load(db_);
    std::vector<Operator> list;
    // The list is filled before the administrator update below, so it holds the rights as read.
    for (const auto& [code, rights] : s.users()) list.push_back({code, Rights(rights)});
    // Every load rewrites the administrator's row with every right, in a transaction of its own.
    if (s.has(setting::AdminCode)) {
        Transaction t(db_);
        db_.execute(GetSQL(StmtSetUserRights, s.adminCode(), Rights::All().text()));
        t.commit();
    }
    return list;
}

std::vector<OperatorRules::Department> OperatorRules::Departments() {
    const Settings s = Settings::Load(db_);
    std::vector<Department> list;
    for (const auto& [code, name] : s.depts()) list.push_back({code, name});
    return list;
}

QStringList OperatorRules::DepartmentsOf(const QString& code) {
    const QString upper = code.toUpper();
    QStringList codes;
    for (const Settings::Row& row : Settings::Load(db_).group(QStringLiteral("DEPT")))
        if (row.key2 == upper) codes << row.value1;
    return codes;
}

bool OperatorRules::IsAdministrator(const QString& code) { return kp::IsAdministrator(db_, code); }

bool OperatorRules::exists(const QString& code) { return !db_.query(GetSQL(StmtFindUserCode, code)).empty(); }

QString OperatorRules::CodeProblem(const QString& code) {
    return FieldProblem(LabelText(3), StoredCode(code), 0);
}

OperatorRules::Answer OperatorRules::Save(const std::optional<QString>& chosen, const QString& typedCode,
                                          const Rights& rights, const QStringList& departments) {
    if (!chosen || chosen->isEmpty()) return Answer::NothingChosen;
    // The typed code is compared in its stored form, so blanks around it do not count.
    const QString code = StoredCode(typedCode);
    const QString marker = NewMarker().toUpper();
    Transaction t(db_);
    // A chosen value equal to the upper-cased marker means the new-operator row.
    if (*chosen == marker) {
        // Leaving the marker in the field saves nothing, and AnswerText gives no message for it.
        if (code == marker) return Answer::Nothing;
        if (code.isEmpty()) return Answer::MissingCode;
        if (!CodeProblem(code).isEmpty()) return Answer::CodeUnusable;
        if (exists(code)) return Answer::CodeTaken;
        db_.execute(GetSQL(StmtInsertUser, code, rights.text()));
    } else {
        // For an existing operator the field must still hold the chosen code; for example, chosen
        // ABC with field ABD answers CodeChanged.
        if (code != *chosen) return Answer::CodeChanged;
        // Deleted meanwhile (or by this screen): there is nobody to save, and no department
        // row may be left without its operator.
        if (!exists(code)) return Answer::Gone;
        db_.execute(GetSQL(StmtSetUserRights, code, rights.text()));
    }
    // Department rows are replaced as a whole, so an operator whose rights no longer list by
    // department is left with none.
    db_.execute(GetSQL(StmtDeleteUserDepts, code));
    if (rights.listsByDepartment())
        for (const QString& dept : departments) db_.execute(GetSQL(StmtInsertUserDept, code, dept));
    t.commit();
    return Answer::Saved;
}

OperatorRules::Answer OperatorRules::CheckDelete(const std::optional<QString>& chosen, const QString& code) {
    if (!chosen || chosen->isEmpty()) return Answer::NothingChosen;
    if (*chosen == NewMarker().toUpper()) return Answer::NewCannotBeDeleted;
    if (code != *chosen) return Answer::CodeChanged;
    return Answer::AskDelete;
}

OperatorRules::Answer OperatorRules::Delete(const QString& code) {
    Transaction t(db_);
    // The check runs inside the transaction, so deleting the same operator a second time answers
    // Gone.
    if (!exists(code)) return Answer::Gone;
    db_.execute(GetSQL(StmtDeleteUser, code));
    t.commit();
    return Answer::Deleted;
}

}  // namespace kp
