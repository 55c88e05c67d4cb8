/*
 * Applies the departments screen's single update button to the database. The picked row chooses
 * the action: the marker row adds a department, and any other row renames it when a name is typed
 * or deletes it when the name is empty. Field checks that need no database come first. The add's
 * duplicate check runs inside its transaction. The delete counts the department's people before
 * asking the caller's confirm, and again inside its transaction after it.
 */
#include "main/register/Departments.h"

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/Database.h"
#include "main/data/ListEntry.h"
#include "main/data/CommonFunction.h"
#include "main/data/FieldText.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"

namespace kp {

std::vector<std::pair<QString, QString>> Departments::List() const {
    const Settings settings = Settings::Load(db_);
    return settings.depts();
}

qlonglong Departments::peopleIn(const QString& code) const {
    const Rows r = db_.query(GetSQL(StmtCountPersonsInDept, code));
    // A count query that returns no row counts as no people.
    return r.empty() ? 0 : r.text(0, 0).toLongLong();
}

Outcome Departments::Update(const QString& picked, const QString& typedCode, const QString& name,
                            const std::function<bool(const QString&)>& confirm) const {
    const QString code = StoredCode(typedCode);
    const auto problem = [&] {
        QString p = FieldProblem(LabelText(1), code, kCodeLength);
        if (p.isEmpty()) p = FieldProblem(LabelText(2), name, kNameLength);
        return p;
    };
    WriteLog(Now().toString(QStringLiteral("yy/MM/dd HH:mm:ss")) + QStringLiteral(" 部門設定画面がロードされました"));
    Outcome o;
    // Typed without a row picked, the fields would be dropped without a word.
    if (picked.isEmpty())
        return code.isEmpty() && name.isEmpty()
                   ? o
                   : Outcome{{QString::fromUtf8("一覧で「%1」の行か、変更する行を選んでください。").arg(LabelText(38))}, false};
    const QString marker = LabelText(38);
    if (picked == marker) {
        if (code.isEmpty()) return {{MissingFieldText(LabelText(1))}, false};
        if (name.isEmpty()) return {{MissingFieldText(LabelText(2))}, false};
        // Lists show a department as "code|name" and read the code up to the first "|".
        if (code.contains(QLatin1Char('|')))
            return {{MsgText(31) + QStringLiteral("\r\n") + LabelText(1) + QStringLiteral("（「|」は使えません）")}, false};
        // The marker row's text only stands for "new": it is never stored as a code.
        if (code == marker) return {{MsgText(31)}, false};
        if (const QString p = problem(); !p.isEmpty()) return {{MsgText(31) + QStringLiteral("\r\n") + p}, false};
        Transaction tx(db_);
        // The duplicate check sits after the transaction opens, so it and the insert form one
        // unit; a found code returns before the commit.
        if (!db_.query(GetSQL(StmtDeptByCode, code)).empty()) return {{MsgText(11)}, false};
        db_.execute(GetSQL(StmtInsertDept, code, name));
        tx.commit();
        return {{MsgText(24)}, true};
    }
    // A rename or delete must keep the picked code; SameCode compares the typed code, in its
    // stored form, with it.
    if (!SameCode(code, picked)) return {{MsgText(29)}, false};
    if (!name.isEmpty()) {
        if (const QString p = problem(); !p.isEmpty()) return {{MsgText(31) + QStringLiteral("\r\n") + p}, false};
        Transaction tx(db_);
        db_.execute(GetSQL(StmtRenameDept, picked, name));
        tx.commit();
        return {{MsgText(12)}, true};
    }
    // The refusal leads with the head count, for instance "3 " followed by MsgText entry 49.
    const auto inUse = [&](qlonglong n) { return Outcome{{QString::number(n) + QLatin1Char(' ') + MsgText(49)}, false}; };
    if (const qlonglong n = peopleIn(picked)) return inUse(n);
    // A declined question returns the same untouched outcome as an empty update.
    if (!confirm(MsgText(13))) return o;
    Transaction tx(db_);
    // Someone may have been given the department while the question was open.
    if (const qlonglong n = peopleIn(picked)) return inUse(n);
    db_.execute(GetSQL(StmtDeleteDept, picked));
    tx.commit();
    return {{MsgText(14)}, true};
}

}  // namespace kp
