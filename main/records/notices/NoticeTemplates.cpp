/*
 * Loads and saves a department's notice template as two setting rows (TITLE and HONBUN under
 * INFORMATION), and the station's notice text. Each text is checked against its box's rules before
 * anything is written. Save reads which rows exist inside the same transaction as its writes, then
 * updates the rows found and inserts the missing ones, so a department with only a subject row
 * gets its body row made. Every stored text passes through ToCrLf first.
 */
#include "main/records/notices/NoticeTemplates.h"

#include <stdexcept>

#include "main/data/FieldText.h"
#include "main/data/Settings.h"
#include "main/data/SettingsWriter.h"
#include "main/data/TextTables.h"

namespace kp {

namespace {
const QString kInformation = QStringLiteral("INFORMATION");
const QString kTitle = QStringLiteral("TITLE");
const QString kHonbun = QStringLiteral("HONBUN");

// A text of lines (the body, the station's notice): its box takes line breaks and tabs.
QString LinesProblem(int caption, const QString& text) { return FieldProblem(LabelText(caption), text, 0, true, true); }
}  // namespace

// Makes a single pass in which a CR directly followed by LF is consumed as one pair, so it yields
// one CR LF rather than two; for example "a\r\nb\rc\nd" becomes "a\r\nb\r\nc\r\nd".
QString ToCrLf(const QString& text) {
    QString out;
    // Sets capacity only, with room for some lone breaks growing to two characters; the result is
    // the same whatever is reserved.
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            out += QStringLiteral("\r\n");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

// Rows keyed other than TITLE or HONBUN are ignored, and a key with no row leaves its field empty;
// if a key appears twice, the later row read wins.
NoticeTemplate NoticeTemplates::Load(const QString& deptCode) {
    NoticeTemplate t;
    const Rows rows = db_.query(GetSQL(StmtInformationRows, Value(deptCode)));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows.text(i, 1) == kTitle) t.title = rows.text(i, 2);
        else if (rows.text(i, 1) == kHonbun) t.honbun = rows.text(i, 2);
    }
    return t;
}

SaveOutcome NoticeTemplates::Save(const QString& deptCode, const NoticeTemplate& t) {
    // The empty code is thrown rather than refused, because it is a caller's mistake and not a
    // user's text.
    if (deptCode.isEmpty()) throw std::invalid_argument("a template is saved for a department");
    // The subject is checked first and the body only if the subject passes, so only the first
    // problem found is returned.
    QString problem = FieldProblem(LabelText(10), t.title, 0);
    if (problem.isEmpty()) problem = LinesProblem(33, t.honbun);
    if (!problem.isEmpty()) return SaveOutcome::Refused(problem);
    // The existence check and both writes share one transaction, and both writes take effect
    // together at commit.
    Transaction tx(db_);
    bool hasTitle = false, hasHonbun = false;
    const Rows rows = db_.query(GetSQL(StmtInformationRows, Value(deptCode)));
    for (size_t i = 0; i < rows.size(); ++i) {
        hasTitle = hasTitle || rows.text(i, 1) == kTitle;
        hasHonbun = hasHonbun || rows.text(i, 1) == kHonbun;
    }
    // The update and the insert statements take their values in different orders, so each call
    // passes its own order.
    const auto put = [&](bool exists, const QString& key2, const QString& text) {
        const QString stored = ToCrLf(text);
        if (exists)
            db_.execute(GetSQL(StmtSetInformation, Value(stored), Value(key2), Value(kInformation), Value(deptCode)));
        else
            db_.execute(GetSQL(StmtInsertSetting, Value(kInformation), Value(key2), Value(stored), Value(deptCode)));
    };
    put(hasTitle, kTitle, t.title);
    put(hasHonbun, kHonbun, t.honbun);
    tx.commit();
    return {};
}

QString NoticeTemplates::LoadNoticeText() { return Settings::Load(db_).text(setting::NoticeText); }

SaveOutcome NoticeTemplates::SaveNoticeText(const QString& text) {
    // Checked by the same rule as the body (line breaks and tabs allowed) under caption 146.
    if (const QString problem = LinesProblem(146, text); !problem.isEmpty()) return SaveOutcome::Refused(problem);
    return SaveSettings(db_, {WriteOf(setting::NoticeText, ToCrLf(text))});
}

}  // namespace kp
