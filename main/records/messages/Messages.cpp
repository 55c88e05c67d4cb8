/*
 * Keeps the database side of the personal messages screen. Each call builds its statement with
 * GetSQL and runs it on the Database given to the constructor. LookUp, Register and Delete first
 * turn the typed ID into its stored form with StoredIdText. Register and Delete write inside a
 * Transaction that is committed only when the write is done.
 */
#include "main/records/messages/Messages.h"

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/FieldText.h"
#include "main/data/TextTables.h"

namespace kp {

const QStringList& Messages::FontSizes() {
    // Built once on first use; the order is the order the font size combo offers.
    static const QStringList sizes = {QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
                                      QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"),
                                      QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"),
                                      QStringLiteral("24"), QStringLiteral("26"), QStringLiteral("28"),
                                      QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
    return sizes;
}

QString Messages::TextProblem(const QString& text) {
    return FieldProblem(LabelText(261), text, kMaxLength, true);
}

std::vector<MsgListRow> Messages::List(bool unreadOnly) {
    // The current time goes into the statement, and unreadOnly is passed as "1" or as null.
    const Rows rows = db_.query(GetSQL(StmtMsgList, Moment{Now()}, unreadOnly ? Value(QStringLiteral("1")) : Value::null()));
    std::vector<MsgListRow> out;
    out.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        out.push_back({rows.text(i, 0), rows.text(i, 1), rows.text(i, 2), rows.text(i, 3), rows.text(i, 4),
                       rows.text(i, 5)});
    return out;
}

MsgLookUp Messages::LookUp(const QString& typed) {
    const QString code = StoredIdText(typed);
    MsgLookUp r;
    const Rows person = db_.query(GetSQL(StmtPersonById, Value(code)));
    // An unknown code returns with found false and every other field empty.
    if (person.empty()) return r;
    r.found = true;
    r.name = person.text(0, QStringLiteral("Name"));
    const Rows unread = db_.query(GetSQL(StmtUnreadMsgOfPerson, Value(code)));
    // A person without an unread message returns with hasUnread false and no text or size.
    if (unread.empty()) return r;
    r.hasUnread = !unread[0][2].isBlank() || !unread[0][5].isBlank();
    r.msg = unread.text(0, 2);
    r.fontSize = unread.text(0, 4);
    return r;
}

MsgSaveResult Messages::Register(const QString& typed, const QString& name, const QString& text,
                                 const QString& fontSize) {
    // Stored under the person's ID as the person has it, so the station finds it.
    const QString code = StoredIdText(typed);
    if (code.isEmpty()) return MsgSaveResult::NoCode;
    // The person is checked here only to choose the right refusal: a code nobody has wins over a
    // missing name, and a missing name wins over missing text.
    if (name.isEmpty() || text.isEmpty()) {
        if (db_.query(GetSQL(StmtPersonById, Value(code))).empty()) return MsgSaveResult::NoSuchPerson;
        return name.isEmpty() ? MsgSaveResult::NotLookedUp : MsgSaveResult::NoText;
    }
    if (!TextProblem(text).isEmpty()) return MsgSaveResult::UnusableText;
    if (!FontSizes().contains(fontSize)) return MsgSaveResult::BadFontSize;
    // Each return before commit leaves the transaction uncommitted.
    Transaction tx(db_);
    // The code may have been changed since the look-up: it must still be a person's.
    if (db_.query(GetSQL(StmtPersonById, Value(code))).empty()) return MsgSaveResult::NoSuchPerson;
    // An unread message is replaced rather than added to, so a person keeps at most one unread
    // message.
    const bool unread = !db_.query(GetSQL(StmtUnreadMsgForShow, Value(code))).empty();
    db_.execute(GetSQL(unread ? StmtReplaceUnreadMsg : StmtInsertMsg, Moment{Now()}, Value(code), Value(text), Value(fontSize)));
    tx.commit();
    return MsgSaveResult::Saved;
}

int Messages::Delete(const QString& typed) {
    Transaction tx(db_);
    // The count of rows the delete affected is returned once it is committed.
    const int n = db_.execute(GetSQL(StmtDeleteUnreadMsg, Value(StoredIdText(typed))));
    tx.commit();
    return n;
}

}  // namespace kp
