/*
 * The people register's rules over a Database. LoadDepartments fills visible_, which DeptEntries,
 * SearchScope, DeptEntryOf and Search all read, so it must run before them. Search turns one
 * query's rows into grid texts through CellText, and Load reads one person into PersonFields. Save
 * and Delete run their checks in order and gather the texts to show into an Outcome. They write
 * inside one Transaction and commit only on success.
 */
#include "main/register/PeopleRegister.h"

#include <array>
#include <tuple>

#include "main/data/DateText.h"
#include "main/data/FieldText.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/register/FieldChecks.h"

#include "platform/mail/mail.h"

namespace kp {

std::optional<QString> NormalizeBirthday(const QString& typed) {
    // A blank or whitespace-only text is a valid empty birthday: an empty string, not nullopt.
    // Only a non-blank text reaches NormalizeTypedDate.
    if (typed.trimmed().isEmpty()) return QString();
    return NormalizeTypedDate(typed);
}

QStringList PeopleRegister::Titles() {
    // One label index per column, in Column order; the array's size is kColumns, so more entries
    // than columns will not compile.
    static constexpr std::array<int, kColumns> kEntries = {0, 14, 1, 2, 32, 5, 19, 18, 15, 22,
                                                           23, 27, 28, 29, 30, 31, 6, 8, 9, 37};
    QStringList titles;
    for (int entry : kEntries) titles << LabelText(entry);
    return titles;
}

int PeopleRegister::MaxLength(int column) {
    switch (column) {
    case ColID: return 20;
    case ColName: case ColName2: case ColMemo3: return 50;
    case ColMail: case ColAddr: return 255;
    case ColTel: return 20;
    case ColDept: case ColTitle: return 10;
    case ColBirthday: case ColMemo4: case ColMemo5: return 10;
    case ColTel2: return 13;
    case ColMemo1: return 15;
    case ColMemo2: return 25;
    // The unlisted columns, ColDeptName, ColSex, ColMailSend, ColBora and ColStamp, get 0.
    default: return 0;
    }
}

QString PeopleRegister::StoredId(const QString& typed) { return StoredIdText(typed); }

QString PeopleRegister::FieldProblem(int column, const QString& text) {
    // Titles() is rebuilt on each call. An out-of-range column gets an empty title and limit 0.
    return kp::FieldProblem(Titles().value(column), text, MaxLength(column));
}

QString PeopleRegister::StoredNumberText(const QString& number) { return Value(number.toDouble()).toText(); }

// Until this runs, visible_ is a default Depts, and every department lookup works on it.
void PeopleRegister::LoadDepartments(const QString& loginCode) { visible_ = VisibleDepartments(db_, loginCode); }

QStringList PeopleRegister::DeptEntries() const {
    QStringList entries;
    for (qsizetype i = 0; i < visible_.codes.size(); ++i)
        entries << ListEntry(visible_.codes[i], visible_.names.value(i));
    return entries;
}

QString PeopleRegister::UnlistedEntry() { return QString::fromUtf8("（所属なし・未登録の所属）"); }

Depts PeopleRegister::SearchScope(const QStringList& selectedCodes, bool unlisted) const {
    // An unlisted request is dropped unless the operator may see all departments.
    unlisted = unlisted && OffersUnlisted();
    if (selectedCodes.isEmpty() && !unlisted) return ListedDepartments(visible_, {});
    // Only listed departments can be selected, so a selection never widens what is visible.
    QStringList chosen;
    // Walks visible_ rather than the selection, so each visible code enters at most once, even
    // when it is selected twice, and keeps visible_'s order.
    for (const QString& code : visible_.codes)
        if (HasCode(selectedCodes, code)) chosen << code;
    Depts scope;
    scope.codes = chosen;
    scope.unlisted = unlisted;
    return scope;
}

int PeopleRegister::DeptEntryOf(const QString& storedCode) const {
    // An empty stored code matches no entry, so a person without a department shows no selection.
    if (storedCode.isEmpty()) return -1;
    for (qsizetype i = 0; i < visible_.codes.size(); ++i)
        if (SameCode(visible_.codes[i], storedCode)) return int(i);
    return -1;
}

std::vector<QStringList> PeopleRegister::Search(const QString& idKey, const QString& nameKey,
                                                const QStringList& selectedCodes, bool unlisted) const {
    // Part of an ID, spelt as the IDs are stored.
    const Rows r = db_.query(GetSQL(StmtSearchPersonsNamed, SearchScope(selectedCodes, unlisted), StoredIdText(idKey), nameKey));
    std::vector<QStringList> rows;
    rows.reserve(r.size());
    for (const Row& row : r.rows) {
        QStringList cells;
        cells.reserve(kColumns);
        // Expects each row to hold at least kColumns values in Column order; each value passes
        // through CellText.
        for (int c = 0; c < kColumns; ++c) cells << CellText(c, row[static_cast<size_t>(c)]);
        rows.push_back(std::move(cells));
    }
    return rows;
}

QString PeopleRegister::CellText(int column, const Value& stored) {
    const QString text = stored.toText();
    // An empty value shows blank in every column before any mapping, so an empty sex or flag is
    // never shown as the alternative label.
    if (text.isEmpty()) return {};
    switch (column) {
    // ColBirthday: a stored text that is not a real date is shown as stored rather than blanked.
    case 6: return NormalizeBirthday(text).value_or(text);
    // ColSex, ColMailSend and ColBora: any non-empty value other than the matching label shows the
    // other label, or blank for ColBora, so each cell shows one of two texts.
    case 7: return text == LabelText(21) ? LabelText(21) : LabelText(16);
    case 16: return text == LabelText(182) ? LabelText(182) : LabelText(183);
    case 18: return text == LabelText(184) ? LabelText(184) : QString();
    default: return text;
    }
}

std::optional<PersonFields> PeopleRegister::Load(const QString& id) const {
    // By the ID alone: a person whose department row is gone can still be opened and mended.
    const Rows r = db_.query(GetSQL(StmtPersonById, id));
    // No row gives nullopt; only the first row is read.
    if (r.empty()) return std::nullopt;
    auto t = [&](const char* col) { return r.text(0, QString::fromLatin1(col)); };
    PersonFields f;
    f.id = t("ID");
    f.name = t("Name");
    f.name2 = t("Name2");
    f.mail = t("Mail");
    // A stored birthday that is not a real date is kept as stored, so the box shows it and the
    // next save refuses it.
    f.birthday = t("Birthday").isEmpty() ? QString() : NormalizeBirthday(t("Birthday")).value_or(t("Birthday"));
    // True only for exactly label 21's text, the same test CellText applies.
    f.male = t("Sex") == LabelText(21);
    f.address = t("Addr");
    f.tel = t("Tel");
    f.tel2 = t("Tel2");
    f.memo1 = t("Memo1");
    f.memo2 = t("Memo2");
    f.memo3 = t("Memo3");
    f.memo4 = t("Memo4");
    f.memo5 = t("Memo5");
    f.mailSend = t("MailSend") == LabelText(182);
    f.department = t("Dept");
    f.title = t("title");
    f.titleBefore = t("bora") == LabelText(184);
    // Points are read raw; Save turns an empty value into "0".
    f.points = t("stamp");
    return f;
}

namespace {

// A memo number in its stored form: the leading number of the text as an ordinary decimal.
bool memoNumber(QString& box) {
    QString work = box;
    // box is written only after NumCheck accepts work, so a refused text stays in the box as
    // typed.
    if (!NumCheck(work, {}, {}, false, false)) return false;
    // A bare leading point gets a zero: ".5" becomes "0.5", and "-.5" becomes "-0.5".
    if (work.startsWith(QLatin1Char('.'))) work.prepend(QLatin1Char('0'));
    else if (work.startsWith(QLatin1String("-."))) work.insert(1, QLatin1Char('0'));
    box = work;
    return true;
}

Outcome refuse(Outcome o, const QString& text) {
    // The refusal follows any notice already gathered; done stays false.
    o.messages << text;
    return o;
}

}  // namespace

Outcome PeopleRegister::Save(PersonFields& in, bool newRecord, QString& loaded) const {
    // Works on a copy: a refused save leaves the caller's fields as typed, and in is overwritten
    // only after the commit.
    PersonFields f = in;
    Outcome o;
    if (f.points.isEmpty()) f.points = QStringLiteral("0");
    // Only a new ID is normalized; an update's ID must equal loaded exactly.
    if (newRecord) f.id = StoredId(f.id);
    // As a writer from the start: nobody can register the ID between the count and the insert.
    Transaction tx(db_);
    if (newRecord) {
        const Rows n = db_.query(GetSQL(StmtCountPersonId, f.id));
        // Any count other than "0" means the stored ID is taken.
        if (!n.empty() && n.text(0, 0) != QLatin1String("0")) return refuse(o, MsgText(11));
    } else if (f.id != loaded) {
        return refuse(o, MsgText(29));
    }
    // A department without notice templates is told, not refused.
    if (db_.query(GetSQL(StmtInformationRows, ListEntryCode(f.department))).empty())
        o.messages << ListEntryName(f.department) + QLatin1Char(' ') + MsgText(33);
    // The checks run in this order, and only the first one that fails is reported.
    if (f.mailSend && f.mail.isEmpty()) return refuse(o, MissingFieldText(LabelText(5)));
    if (f.id.isEmpty()) return refuse(o, MissingFieldText(LabelText(0)));
    if (f.name.isEmpty()) return refuse(o, MissingFieldText(LabelText(14)));
    if (f.department.isEmpty()) return refuse(o, MissingFieldText(LabelText(2), true));
    if (const QString problem = kv::mail::AddressListProblem(f.mail); !problem.isEmpty())
        return refuse(o, MsgText(31) + QStringLiteral("\r\n") +
                             QStringLiteral("「%1」には使えないアドレスがあります（%2）。").arg(LabelText(5), problem));
    if (!f.birthday.isEmpty()) {
        // A day past the month's end (2024/2/30) is refused, never stored as typed.
        const std::optional<QString> birthday = NormalizeBirthday(f.birthday);
        if (!birthday) return refuse(o, BadDateText(LabelText(19), QStringLiteral("実在する日付を yyyy/mm/dd の形で入力してください。")));
        // The normalized date replaces the typed one, so it is both stored and written back.
        f.birthday = *birthday;
    }
    // Each tuple holds the field's pointer, its column and the caption's label index; the memo is
    // normalized in place in f.
    for (auto [box, column, caption] : {std::tuple{&f.memo4, ColMemo4, 30}, std::tuple{&f.memo5, ColMemo5, 31}}) {
        if (!memoNumber(*box)) return refuse(o, LabelText(caption) + QLatin1Char(' ') + MsgText(21));
        // Read back longer than its box, the number would be cut when the person is opened.
        if (const int limit = MaxLength(column); StoredNumberText(*box).size() > limit)
            return refuse(o, LabelText(caption) + QStringLiteral("には%1文字までの数値を入力してください。").arg(limit));
    }
    // Every text as it would be stored: within its box, no character that hides or breaks a list.
    for (auto [text, column] : {std::pair{&f.id, ColID}, {&f.name, ColName}, {&f.name2, ColName2}, {&f.mail, ColMail},
                                {&f.address, ColAddr}, {&f.tel, ColTel}, {&f.tel2, ColTel2}, {&f.memo1, ColMemo1},
                                {&f.memo2, ColMemo2}, {&f.memo3, ColMemo3}, {&f.title, ColTitle}})
        if (const QString problem = FieldProblem(column, *text); !problem.isEmpty())
            return refuse(o, MsgText(31) + QStringLiteral("\r\n") + problem);
    if (newRecord) {
        db_.execute(GetSQL(StmtInsertPerson, f));
    } else {
        db_.execute(GetSQL(StmtUpdatePerson, f));
    }
    // Every refusal above returns before this commit, so nothing is written unless all checks
    // pass.
    tx.commit();
    // After an update, loaded already equals f.id.
    if (newRecord) loaded = f.id;
    in = f;
    o.messages << MsgText(24);
    o.done = true;
    return o;
}

Outcome PeopleRegister::Delete(const QString& typed, const QString& loaded,
                               const std::function<bool(const QString&)>& confirm) const {
    Outcome o;
    // Refused when nothing is loaded or the typed ID differs from the loaded one.
    if (loaded.isEmpty() || typed != loaded) return refuse(o, MsgText(29));
    // A declined question returns no message with done false, before any transaction opens.
    if (!confirm(MsgText(13))) return o;
    Transaction tx(db_);
    db_.execute(GetSQL(StmtDeletePerson, loaded));
    tx.commit();
    o.done = true;
    return o;
}

}  // namespace kp
