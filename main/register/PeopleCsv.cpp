#include "main/register/PeopleCsv.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <optional>

#include "main/data/CommonFunction.h"
#include "main/data/CsvExport.h"
#include "main/data/FieldText.h"
#include "main/data/TextTables.h"
#include "main/register/FieldChecks.h"
#include "platform/csv/csvfile.h"
#include "platform/mail/mail.h"

namespace kp {

namespace {

using enum PeopleRegister::Column;

QString recordPlace(int record, int line) {
    return QStringLiteral("%1件目（%2行目）").arg(record).arg(line);
}

[[noreturn]] void refuse(int record, int line, int field, const QString& word = {}) {
    QString text = MsgText(31) + QStringLiteral("\r\n") + recordPlace(record, line) + QLatin1Char(' ') +
                   PeopleRegister::Titles().value(field);
    if (!word.isEmpty()) text += QStringLiteral("（") + word + QStringLiteral("）");
    throw ImportRefusal{text};
}

[[noreturn]] void failure(const QString& why) { throw ImportRefusal{ErrorText(why)}; }

bool isWhole(const QString& text) {
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

// A record of the file after the checks that need no table: its fields in their stored forms,
// and the refusal of the first of those checks that failed. The refusal counts only when the
// record is taken (a known person's record is passed over unread without "replace").
struct Pending {
    int record = 0;
    int line = 0;
    QStringList f;
    std::optional<ImportRefusal> refusal;
};

// The checks of one record's own fields, in order; throws the refusal of the first that fails.
void checkFields(Pending& p) {
    QStringList& f = p.f;
    const auto no = [&](int field, const QString& word = {}) { refuse(p.record, p.line, field, word); };
    for (int field : {ColID, ColName, ColDept})
        if (f[field].isEmpty()) no(field);
    if (!f[ColBirthday].isEmpty()) {
        const std::optional<QString> birthday = NormalizeBirthday(f[ColBirthday]);
        if (!birthday) no(ColBirthday, QStringLiteral("日付"));
        f[ColBirthday] = *birthday;
    }
    if (!f[ColSex].isEmpty() && f[ColSex] != LabelText(21) && f[ColSex] != LabelText(16))
        no(ColSex, QStringLiteral("性別"));
    if (!f[ColMailSend].isEmpty() && f[ColMailSend] != LabelText(182) && f[ColMailSend] != LabelText(183))
        no(ColMailSend, QStringLiteral("メール通知"));
    if (!f[ColBora].isEmpty() && f[ColBora] != LabelText(184)) no(ColBora, QStringLiteral("敬称位置"));
    if (const QString problem = kv::mail::AddressListProblem(f[ColMail]); !problem.isEmpty()) no(ColMail, problem);
    for (int field : {ColMemo4, ColMemo5})
        if (!NumCheck(f[field], {}, {}, false, false)) no(field, QStringLiteral("数値"));
    if (!f[ColStamp].isEmpty() && !isWhole(f[ColStamp])) no(ColStamp, QStringLiteral("整数"));
    // What the people screen's boxes cannot hold would be cut when the person is opened; a
    // control, zero-width or direction character would hide or reorder what lists show.
    for (int field = 0; field < PeopleCsv::kFields; ++field) {
        const int limit = PeopleRegister::MaxLength(field);
        const bool number = field == ColMemo4 || field == ColMemo5;
        const QString shown = number ? PeopleRegister::StoredNumberText(f[field]) : f[field];
        if (limit > 0 && CharacterCount(shown) > limit) no(field, QStringLiteral("%1文字まで").arg(limit));
        if (const auto c = UnusableCharacter(f[field]))
            no(field, QStringLiteral("使えない文字 U+%1").arg(QString::number(uint(*c), 16).toUpper().rightJustified(4, u'0')));
    }
}

}  // namespace

Outcome PeopleCsv::Import(const QString& path, bool skipFirst, bool replace, const Progress& progress,
                          const ReadingChoice& choose) const {
    std::vector<Pending> pending;
    const auto read = [&](kv::csv::Reader& reader) {
        kv::csv::Record rec;
        int record = 0;
        while (reader.next(rec)) {
            if (progress) progress(reader.position(), reader.length());
            if (rec.isEmpty()) continue;  // an empty line is no record
            ++record;
            if (rec.unterminatedQuote)
                failure(recordPlace(record, rec.line) + QStringLiteral(" 閉じていない \" があります"));
            if (skipFirst && record == 1) continue;
            if (rec.size() != kFields)
                failure(recordPlace(record, rec.line) +
                        QStringLiteral(" 項目数が %1 です（%2 項目）").arg(rec.size()).arg(kFields));
            Pending p{record, rec.line, rec.fields, std::nullopt};
            p.f[ColID] = PeopleRegister::StoredId(p.f[ColID]);
            try {
                checkFields(p);
            } catch (const ImportRefusal& r) {
                p.refusal = r;
            }
            pending.push_back(std::move(p));
        }
        if (pending.empty()) throw ImportRefusal{EmptyFileText()};
    };
    // Inside the writing transaction: who is registered and which departments exist.
    const auto decide = [&] {
        const auto mayUse = [this](const QString& dept) { return visible_.all || HasCode(visible_.codes, dept); };
        QHash<QString, QString> known;  // department of each registered ID; this file's people join them
        {
            std::vector<Statement> lookups;
            QStringList ids;
            QSet<QString> seen;
            for (const Pending& p : pending) {
                const QString& id = p.f[ColID];
                if (id.isEmpty() || seen.contains(id)) continue;
                seen.insert(id);
                ids << id;
                lookups.push_back(GetSQL(StmtPersonById, id));
            }
            const std::vector<Rows> found = db_.queryAll(lookups);
            for (qsizetype i = 0; i < ids.size(); ++i)
                if (!found[size_t(i)].empty()) known.insert(ids[i], found[size_t(i)].text(0, QStringLiteral("Dept")));
        }
        QHash<QString, QString> registered;  // the department code as the department row spells it
        std::vector<Statement> changes;
        for (Pending& p : pending) {
            QStringList& f = p.f;
            const QString& id = f[ColID];
            const auto person = known.constFind(id);
            const bool exists = person != known.constEnd();
            if (exists && !replace) continue;
            if (exists && !mayUse(*person)) refuse(p.record, p.line, ColID, QStringLiteral("他の部門に登録済み"));
            if (p.refusal) throw *p.refusal;
            auto dept = registered.constFind(f[ColDept]);
            if (dept == registered.constEnd()) {
                const Rows row = db_.query(GetSQL(StmtDeptByCode, f[ColDept]));
                dept = registered.insert(f[ColDept], row.empty() ? QString() : row.text(0, QStringLiteral("value1")));
            }
            if (dept->isEmpty() || !mayUse(*dept)) refuse(p.record, p.line, ColDept, QStringLiteral("グループ"));
            f[ColDept] = *dept;

            if (exists) changes.push_back(GetSQL(StmtDeletePerson, id));
            const auto v = [&](int field) { return f[field].isEmpty() ? Value::null() : Value(f[field]); };
            changes.push_back(GetSQL(StmtImportPerson,
                                     std::vector<Value>{Value(id), v(ColName), v(ColName2), v(ColMail), v(ColBirthday),
                                                        v(ColSex), v(ColAddr), v(ColTel), v(ColTel2), v(ColMemo1),
                                                        v(ColMemo2), v(ColMemo3), v(ColMemo4), v(ColMemo5),
                                                        v(ColMailSend), v(ColDept), v(ColTitle), v(ColBora),
                                                        v(ColStamp)}));
            known.insert(id, f[ColDept]);
        }
        return changes;
    };
    Outcome out = StoreImport(db_, path, read, decide, choose);
    // As after the stay import: what the import wrote leaves the log now rather than at the close.
    // The import is stored either way; a checkpoint that cannot run is only logged.
    try {
        db_.checkpoint();
    } catch (const std::exception& e) {
        WriteLog(LogTimePrefix() + QString::fromUtf8(e.what()));
    }
    return out;
}

QString PeopleCsv::EmptyFileText() {
    return QString::fromUtf8("ファイルに取り込むデータがありません（空のファイルか、見出しの行だけです）。何も登録していません。");
}

QString PeopleCsv::Utf8Question(const QString& header, const std::vector<QStringList>& rows) {
    return kp::Utf8Question(RowsWithoutCp932(header, rows, ColID, ColName));
}

Outcome PeopleCsv::Export(const QString& path, const QStringList& titles, const std::vector<QStringList>& rows,
                          const std::function<bool(const QString&)>& confirm) {
    Outcome o;
    if (path.isEmpty()) return o;
    if (QFileInfo::exists(path) && !confirm(MsgText(19))) return o;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || !QDir(slash == 0 ? QStringLiteral("/") : path.left(slash)).exists()) {
        o.messages << MsgText(18);
        return o;
    }
    std::vector<QStringList> lines = rows;
    // The second name is written without its "/".
    for (QStringList& cells : lines)
        if (cells.size() > ColName2) cells[ColName2].remove(QLatin1Char('/'));
    return ExportCsv(path, titles, lines, ColID, ColName, QStringLiteral("people export"), confirm);
}

}  // namespace kp
