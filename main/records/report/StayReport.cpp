#include "main/records/report/StayReport.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <stdexcept>

#include "main/data/CommonFunction.h"
#include "main/data/DateText.h"
#include "main/data/FieldText.h"
#include "main/data/Points.h"
#include "main/data/Session.h"
#include "main/data/Settings.h"
#include "main/data/CsvExport.h"
#include "main/data/TextTables.h"
#include "platform/csv/csvfile.h"
#include "platform/text/cp932.h"

namespace kp {
namespace {

// Columns of statement 19 before the memo fields.
enum Field { fId, fDept, fName, fInDay, fIn, fOut, fPlace, fTarget, fStamp, kFixedFields };
// Grid columns.
enum Column { cId, cDept, cName, cInDay, cIn, cOut, cMinutes, cStamp, cPlace, cTarget, cHours, cLeave, kFixedColumns };

constexpr qsizetype kProgressStep = 2000;

QString log(const char* fixed, const QString& value = {}) {
    return LogTimePrefix() + QString::fromUtf8(fixed) + value;
}

// The database's letter case rule for IDs (NOCASE folds ASCII letters only); an ID without
// lower-case letters is returned as it is, without a copy.
QString foldCase(const QString& id) {
    for (qsizetype i = 0; i < id.size(); ++i) {
        if (id[i] >= QLatin1Char('a') && id[i] <= QLatin1Char('z')) {
            QString folded = id;
            for (qsizetype k = i; k < folded.size(); ++k)
                if (folded[k] >= QLatin1Char('a') && folded[k] <= QLatin1Char('z'))
                    folded[k] = QChar(folded[k].unicode() - 0x20);
            return folded;
        }
    }
    return id;
}

// The absence minutes of many stays as GetLeaveTime gives them (its first row, "0" without one),
// read in one statement: a year's report has hundreds of thousands of stays.
class Absences {
public:
    // Reads the absences of the stays that began from `first` to `last` (IN time texts).
    void load(Database& db, const QString& first, const QString& last) {
        db.each(GetSQL(StmtLeavesOfStays, Value(first), Value(last)), [this](const RowCursor& row) {
            QString k = key(row.text(0), row.text(1));
            if (!minutes_.contains(k)) minutes_.insert(std::move(k), row.text(2));
        });
    }
    QString minutes(const QString& id, const QString& in) const {
        const auto it = minutes_.constFind(key(id, in));
        return it == minutes_.cend() ? QStringLiteral("0") : *it;  // a null reads as empty
    }

private:
    static QString key(const QString& id, const QString& in) { return foldCase(id) + QChar(0x1f) + in; }
    QHash<QString, QString> minutes_;  // the first row of each stay
};

// A value in a log line: IDs are mostly ASCII, which the log's code page keeps as it is.
QByteArray encodeLogText(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return kv::text::toCp932Lossy(text);
    return text.toLatin1();
}

}  // namespace

int ReportTimeUnitOf(const std::optional<QString>& setting) {
    if (setting && *setting == QLatin1String("15M")) return 15;
    if (setting && *setting == QLatin1String("30M")) return 30;
    return 1;
}

QString ReportUnitHours(const QString& minutes, int unit) {
    if (minutes.isEmpty()) return {};
    if (unit <= 1) return minutes;
    bool ok = false;
    const long long m = minutes.toLongLong(&ok);
    if (!ok) return {};
    long long units = m / unit;
    if (m % unit != 0 && m < 0) --units;  // towards minus infinity
    QString text = QString::number(static_cast<double>(units * unit) / 60.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

std::vector<IdListLine> ParseIdList(const QByteArray& bytes) {
    // A byte-order mark names UTF-16; without one the file is CP932 or UTF-8. A file that is no
    // text gives no IDs (CheckIdList tells it before it gets here).
    QString text;
    int badLine = 0;
    if (!kv::text::decodeTextOrUtf16(bytes, text, badLine)) return {};
    std::vector<IdListLine> ids;
    int line = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) ++end;
        ++line;
        const QStringView content = QStringView(text).mid(start, end - start);
        if (!content.isEmpty()) {
            const qsizetype comma = content.indexOf(QLatin1Char(','));
            ids.push_back({line, StoredIdText((comma < 0 ? content : content.left(comma)).toString())});
        }
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n')) ++end;
        start = end + 1;
    }
    return ids;
}

QString IdListCheck::missingText() const {
    // A screenful at most, ten to a line (the count of the rest on a line of its own after the
    // twentieth); the whole list is in the daily log.
    constexpr int kShown = 200, kPerLine = 10;
    QStringList lines;
    for (int line : missingLines) lines << QStringLiteral("No.%1 ").arg(line);
    lines = ShownAtMost(lines, kShown, QString::fromUtf8("ほか %1 件（すべての行番号は日次ログにあります）"));
    QString text;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (k > 0 && k % kPerLine == 0) text += QStringLiteral("\r\n");
        text += lines[k];
    }
    return text;
}

QString IdListCheck::missingLog() const {
    QString text;
    for (int line : missingLines) text += QStringLiteral("No.%1 ").arg(line);
    return text;
}

namespace {
UserFailure unreadable(const QString& path, const QString& error) {
    return UserFailure(QString::fromUtf8("IDファイル「%1」を読めません。").arg(path), path + QStringLiteral(": ") + error);
}
}  // namespace

IdListCheck CheckIdList(Database& db, const QString& path, bool building) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw unreadable(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw unreadable(path, file.errorString());
    // Bytes that are no text would be looked up as IDs of replacement characters.
    QString text;
    int badLine = 0;
    if (!kv::text::decodeTextOrUtf16(bytes, text, badLine))
        throw UserFailure(QString::fromUtf8("IDファイル「%1」の%2行目に文字として読めないバイトがあります。").arg(path).arg(badLine),
                          path + QStringLiteral(": bytes that are no text at line %1").arg(badLine));
    IdListCheck check;
    for (const IdListLine& l : ParseIdList(bytes)) {
        WriteLog(log("在籍レポート抽出用ID存在チェック開始 ", l.id));
        if (db.query(GetSQL(StmtPersonById, Value(l.id))).empty()) {
            check.missingLines << l.line;
            continue;
        }
        WriteLog(building ? log("在籍レポート抽出用ID存在確認OK ", l.id) : log("在籍レポート抽出用ID存在OK ", l.id));
        check.found << l.id;
    }
    return check;
}

bool ReportColumnRightAligned(int column) { return column == cMinutes || column == cStamp || column == cHours; }

int ReportColumnTwips(int column) {
    static const int widths[kFixedColumns] = {1100, 2300, 1600, 1000, 1800, 1800, 1400, 1500, 1500, 2400, 1200, 1500};
    return column >= 0 && column < kFixedColumns ? widths[column] : 1500;
}

StayReport::StayReport(Database& db, const QString& loginCode) : db_(db) {
    const Settings settings = Settings::Load(db);
    std::optional<QString> unit;
    if (settings.has(setting::TimeUnit)) unit = settings.text(setting::TimeUnit);
    timeUnit_ = ReportTimeUnitOf(unit);
    visible_ = VisibleDepartments(db, loginCode);
}

void StayReport::build(const ReportRequest& request, ReportTable& table, const Progress& progress) const {
    table.clear();
    static const int captions[kFixedColumns] = {0, 2, 14, 25, 26, 20, 11, 4, 17, 34, 12, 124};
    for (int n : captions) table.headers << LabelText(n);
    for (size_t k = 0; k < request.fields.memoColumns.size(); ++k)
        if (request.fields.memoColumns[k]) table.headers << LabelText(27 + static_cast<int>(k));

    std::optional<QSet<QString>> members;
    if (request.memberIds) {
        members.emplace();
        for (const QString& id : *request.memberIds) members->insert(foldCase(StoredIdText(id)));
    }
    WriteLog(log("在籍レポート抽出用ID数 ", QString::number(request.memberIds ? request.memberIds->size() : 0)));

    // The period is checked before any statement runs, each day named by its box.
    const QString periodName = LabelText(7);
    const auto day = [&](const QString& text, const char* which, const char* detail) {
        const auto d = NormalizeDate(text);
        if (!d)
            throw UserFailure(QString::fromUtf8("%1の%2「%3」は日付ではありません。yyyy/mm/dd の形で入力してください。")
                                  .arg(periodName, QString::fromUtf8(which), text),
                              QStringLiteral("%1 \"%2\" is not a date").arg(QLatin1String(detail), text));
        return *d;
    };
    const QString first = day(request.fields.firstDay, "開始日", "first day");
    const QString last = day(request.fields.lastDay, "終了日", "last day");
    if (last < first)
        throw UserFailure(QString::fromUtf8("%1が逆です。開始日 %2 は終了日 %3 より後です。").arg(periodName, first, last),
                          QStringLiteral("reversed period %1 - %2").arg(first, last));

    const Depts depts = ListedDepartments(visible_, request.selectedDepts);
    const Statement st = GetSQL(StmtStayReport, request.fields, depts,
                                request.closedOnly ? Value(QStringLiteral("1")) : Value());
    WriteLog(LogTimePrefix() + QString::fromUtf8("在籍レポート抽出用SQL ") + StatementText(st));

    // Both statements run to the end before any window event, in one read transaction: the
    // absences belong to the same moment as the stays, and nothing is open while the progress
    // lets the station work. The lines are made as the rows arrive; their absence minutes follow.
    Absences absences;
    try {
        ReadTransaction reading(db_);
        const int columns = static_cast<int>(table.headers.size());
        QString first, last;  // the span of the IN times, for the absences
        db_.each(st, [&](const RowCursor& row) {
            QString id = row.text(fId);  // a null reads as empty, here and below
            if (members && !members->contains(foldCase(id))) return;
            QStringList line;
            line.reserve(columns);
            QString in = row.text(fIn), out = row.text(fOut), stamp = row.text(fStamp);
            QString minutes = StayMinutesText(in, out);
            QString hours = ReportUnitHours(minutes, timeUnit_);
            if (first.isEmpty() || in < first) first = in;
            if (last.isEmpty() || in > last) last = in;
            line << std::move(id) << row.text(fDept) << row.text(fName) << row.text(fInDay) << std::move(in)
                 << std::move(out) << std::move(minutes) << (stamp.isEmpty() ? QStringLiteral("0") : std::move(stamp))
                 << row.text(fPlace) << row.text(fTarget) << std::move(hours) << QString();
            for (int c = kFixedFields; c < row.size(); ++c) line << row.text(c);
            table.rows.push_back(std::move(line));
        });
        if (!table.rows.empty()) absences.load(db_, first, last);
        reading.end();
    } catch (...) {
        table.rows.clear();  // none of them complete
        throw;
    }

    // The log lines of a step go to the log in one write, their fixed texts encoded once.
    const qsizetype total = static_cast<qsizetype>(table.rows.size());
    const QByteArray showAll = kv::text::toCp932Lossy(QString::fromUtf8("在籍レポート抽出用IDが無いため全数表示パターンで開始 "));
    const QByteArray found = kv::text::toCp932Lossy(QString::fromUtf8("在籍レポート抽出用ID発見 "));
    const QByteArray set = kv::text::toCp932Lossy(QString::fromUtf8("対象者情報セット "));
    QByteArray logLines, prefix;
    auto addLog = [&](const QByteArray& fixed, const QString& id) {
        if (!logLines.isEmpty()) logLines += "\r\n";
        logLines += prefix;
        logLines += fixed;
        logLines += encodeLogText(id);
    };
    for (qsizetype i = 0; i < total; ++i) {
        if (i % kProgressStep == 0) prefix = kv::text::toCp932Lossy(LogTimePrefix());  // read once a step
        QStringList& line = table.rows[static_cast<size_t>(i)];
        if (members) {
            addLog(found, line[cId]);
            addLog(set, line[cId]);
        } else {
            addLog(showAll, line[cId]);
        }
        line[cLeave] = absences.minutes(line[cId], line[cIn]);
        if ((i + 1) % kProgressStep == 0) {
            WriteLogEncoded(logLines);
            logLines.clear();
            if (progress && !progress(i + 1, total)) {
                // Stopped: the lines without their absence minutes go, as if never reached.
                table.rows.resize(static_cast<size_t>(i + 1));
                break;
            }
        }
    }
    if (!logLines.isEmpty()) WriteLogEncoded(logLines);
    if (progress) progress(total, total);
}

Outcome ExportReportCsv(const QString& path, const ReportTable& table, const std::function<bool(const QString&)>& confirm) {
    QStringList refused;
    Outcome o = ExportCsv(path, table.headers, table.rows, cId, cName, QStringLiteral("stay report"), confirm, &refused);
    if (!refused.isEmpty()) o.messages << Utf8RefusedText(refused);
    return o;
}

}  // namespace kp
