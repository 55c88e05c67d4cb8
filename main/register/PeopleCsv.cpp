#include "main/register/PeopleCsv.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "main/data/TextTables.h"
#include "main/register/FieldChecks.h"
#include "platform/csv/csvfile.h"

namespace kp {

namespace {

// Fields of a record, from 0, in the grid's column order.
enum Field {
    fID, fName, fDept, fDeptName, fName2, fMail, fBirthday, fSex, fAddr, fTel, fTel2,
    fMemo1, fMemo2, fMemo3, fMemo4, fMemo5, fMailSend, fTitle, fBora, fStamp
};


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

// A person already in the table: the department decides whether a replace may touch them.
struct Known {
    QString dept;
};

}  // namespace

Outcome PeopleCsv::Import(const QString& path, bool skipFirst, bool replace, const Progress& progress) const {
    const auto mayUse = [this](const QString& dept) {
        return visible_.all || visible_.codes.contains(dept);
    };
    return StoreImport(db_, path, [&](kv::csv::Reader& reader) {
        std::vector<Statement> changes;
        QHash<QString, bool> deptExists;
        QHash<QString, Known> people;  // registered, by upper-case ID; this file's people join them
        std::vector<kv::csv::Record> records;
        {
            kv::csv::Record rec;
            while (reader.next(rec)) {
                if (progress) progress(reader.position(), reader.length());
                if (!rec.isEmpty()) records.push_back(std::move(rec));  // an empty line is no record
            }
        }
        // The registered people among the file's IDs, looked up together.
        {
            std::vector<Statement> lookups;
            QStringList ids;
            QSet<QString> seen;
            for (const kv::csv::Record& rec : records) {
                const QString id = rec.field(fID).toUpper();
                if (seen.contains(id)) continue;
                seen.insert(id);
                ids << id;
                lookups.push_back(GetSQL(StmtPersonById, id));
            }
            const std::vector<Rows> found = LookUpTogether(db_, lookups);
            for (qsizetype i = 0; i < ids.size(); ++i)
                if (!found[size_t(i)].empty()) people.insert(ids[i], Known{found[size_t(i)].text(0, QStringLiteral("Dept"))});
        }
        int record = 0;
        for (const kv::csv::Record& rec : records) {
            ++record;
            if (rec.unterminatedQuote)
                failure(recordPlace(record, rec.line) + QStringLiteral(" 閉じていない \" があります"));
            if (skipFirst && record == 1) continue;
            if (rec.size() != kFields)
                failure(recordPlace(record, rec.line) +
                        QStringLiteral(" 項目数が %1 です（%2 項目）").arg(rec.size()).arg(kFields));
            QStringList f = rec.fields;
            const QString id = f[fID].toUpper();

            const auto known = people.find(id);
            const bool exists = known != people.end();
            if (exists && !replace) continue;
            if (exists && !mayUse(known->dept)) refuse(record, rec.line, fID, QStringLiteral("他の部門に登録済み"));

            for (int field : {fID, fName, fDept})
                if (f[field].isEmpty()) refuse(record, rec.line, field);
            if (!f[fBirthday].isEmpty()) {
                const std::optional<QString> birthday = NormalizeBirthday(f[fBirthday]);
                if (!birthday) refuse(record, rec.line, fBirthday, QStringLiteral("日付"));
                f[fBirthday] = *birthday;
            }
            if (!f[fSex].isEmpty() && f[fSex] != LabelText(21) && f[fSex] != LabelText(16))
                refuse(record, rec.line, fSex, QStringLiteral("性別"));
            if (!f[fMailSend].isEmpty() && f[fMailSend] != LabelText(182) && f[fMailSend] != LabelText(183))
                refuse(record, rec.line, fMailSend, QStringLiteral("メール通知"));
            if (!f[fBora].isEmpty() && f[fBora] != LabelText(184))
                refuse(record, rec.line, fBora, QStringLiteral("敬称位置"));
            for (int field : {fMemo4, fMemo5})
                if (!NumCheck(f[field], {}, {}, false, false)) refuse(record, rec.line, field, QStringLiteral("数値"));
            if (!f[fStamp].isEmpty() && !isWhole(f[fStamp]))
                refuse(record, rec.line, fStamp, QStringLiteral("整数"));
            auto dept = deptExists.find(f[fDept]);
            if (dept == deptExists.end())
                dept = deptExists.insert(f[fDept], !db_.query(GetSQL(StmtDeptByCode, f[fDept])).empty());
            if (!*dept || !mayUse(f[fDept])) refuse(record, rec.line, fDept, QStringLiteral("グループ"));

            if (exists) changes.push_back(GetSQL(StmtDeletePerson, id));
            const auto v = [&](int field) { return f[field].isEmpty() ? Value::null() : Value(f[field]); };
            changes.push_back(GetSQL(StmtImportPerson,
                                     std::vector<Value>{Value(id), v(fName), v(fName2), v(fMail), v(fBirthday),
                                                        v(fSex), v(fAddr), v(fTel), v(fTel2), v(fMemo1), v(fMemo2),
                                                        v(fMemo3), v(fMemo4), v(fMemo5), v(fMailSend), v(fDept),
                                                        v(fTitle), v(fBora), v(fStamp)}));
            people.insert(id, Known{f[fDept]});
        }
        return changes;
    });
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
    kv::csv::Writer writer(path);
    bool ok = writer.open() && writer.writeHeader(titles);
    for (const QStringList& row : rows) {
        if (!ok) break;
        QStringList cells = row;
        // The second name is written without its "/".
        if (cells.size() > fName2) cells[fName2].remove(QLatin1Char('/'));
        ok = writer.writeRecord(cells);
    }
    if (!(ok && writer.commit())) {
        o.messages << ErrorText(writer.errorString());
        return o;
    }
    o.messages << MsgText(17);
    o.done = true;
    return o;
}

}  // namespace kp
