#include "main/records/report/StayReport.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <iterator>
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
#include "platform/file/readfile.h"
#include "platform/text/cp932.h"

namespace kp {
namespace {

// What a column of the report shows.
enum class Shows {
    Field,    // a field of statement 19 as read
    Points,   // the points field, "0" for a stay without any
    Minutes,  // the stay's minutes, from its IN and OUT
    Hours,    // the minutes in the configured time unit
    Absence,  // the stay's absence minutes, filled in after the stays are read
};

struct ReportColumn {
    int caption;  // LabelText entry
    int twips;    // grid width
    bool right;   // right-aligned in the grid
    Shows shows;
    ReportField field = ReportField::Id;  // for Field and Points
};

// The report's columns before the chosen memo columns, in order: the headers, the grid and the
// lines are all read from here.
constexpr ReportColumn kColumns[] = {
    {0, 1100, false, Shows::Field, ReportField::Id},
    {2, 2300, false, Shows::Field, ReportField::Dept},
    {14, 1600, false, Shows::Field, ReportField::Name},
    {25, 1000, false, Shows::Field, ReportField::InDay},
    {26, 1800, false, Shows::Field, ReportField::In},
    {20, 1800, false, Shows::Field, ReportField::Out},
    {11, 1400, true, Shows::Minutes},
    {4, 1500, true, Shows::Points, ReportField::Stamp},
    {17, 1500, false, Shows::Field, ReportField::Place},
    {34, 2400, false, Shows::Field, ReportField::Target},
    {12, 1200, true, Shows::Hours},
    {124, 1500, false, Shows::Absence},
};
constexpr int kFixedColumns = static_cast<int>(std::size(kColumns));
constexpr int kMemoTwips = 1500;

constexpr bool readsField(const ReportColumn& c) { return c.shows == Shows::Field || c.shows == Shows::Points; }
// The column that shows a field or a worked-out value; -1 for none, -2 for more than one.
constexpr int columnOf(ReportField field) {
    int found = -1;
    for (int c = 0; c < kFixedColumns; ++c)
        if (readsField(kColumns[c]) && kColumns[c].field == field) found = found == -1 ? c : -2;
    return found;
}
constexpr int columnOf(Shows shows) {
    int found = -1;
    for (int c = 0; c < kFixedColumns; ++c)
        if (!readsField(kColumns[c]) && kColumns[c].shows == shows) found = found == -1 ? c : -2;
    return found;
}
constexpr bool showsEachFieldOnce() {
    for (int f = 0; f < kReportFields; ++f)
        if (columnOf(static_cast<ReportField>(f)) < 0) return false;
    return true;
}
static_assert(showsEachFieldOnce(), "every field statement 19 reads has one column");
constexpr int cId = columnOf(ReportField::Id);
constexpr int cName = columnOf(ReportField::Name);
constexpr int cIn = columnOf(ReportField::In);
constexpr int cLeave = columnOf(Shows::Absence);
static_assert(columnOf(Shows::Minutes) >= 0 && columnOf(Shows::Hours) >= 0 && cLeave >= 0,
              "the worked-out values have one column each");

QString fieldText(const RowCursor& row, ReportField field) { return row.text(static_cast<int>(field)); }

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

std::vector<IdListLine> ParseIdList(const QByteArray& bytes, std::optional<kv::text::TextEncoding> as) {
    // A byte-order mark names UTF-16; without one the file is CP932 or UTF-8. A file that is no
    // text gives no IDs (CheckIdList tells it before it gets here).
    const kv::text::Decoded read = kv::text::readTextOrUtf16(bytes, as);
    if (!read.ok()) return {};
    const QString& text = read.text;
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
UserFailure unreadable(const QString& path, const QString& reason) {
    return UserFailure(QString::fromUtf8("IDファイル「%1」を読めません: %2。").arg(path, reason), path + QStringLiteral(": unreadable"));
}
}  // namespace

IdListCheck CheckIdList(Database& db, const QString& path, bool building, const ReadingChoice& choose) {
    const kv::file::ReadResult file = kv::file::ReadWhole(path, kv::file::kListLimit);
    if (!file.ok()) throw unreadable(path, file.reason);
    const QByteArray& bytes = file.bytes;
    // Bytes that are no text would be looked up as IDs of replacement characters.
    kv::text::Decoded read = kv::text::readTextOrUtf16(bytes);
    IdListCheck check;
    std::optional<kv::text::TextEncoding> as;
    if (read.ambiguity) {
        // Looked up as IDs of other characters, the wrong reading would find no one, or others.
        if (!choose)
            throw UserFailure(AmbiguousImportText(*read.ambiguity),
                              path + QStringLiteral(": line %1 reads differently as CP932 and as UTF-8").arg(read.ambiguity->line));
        as = choose(*read.ambiguity);
        if (!as) {
            check.cancelled = true;
            return check;
        }
        read = kv::text::readTextOrUtf16(bytes, as);
    }
    if (const int badLine = read.badLine)
        throw UserFailure(QString::fromUtf8("IDファイル「%1」の%2行目に文字として読めないバイトがあります。").arg(path).arg(badLine),
                          path + QStringLiteral(": bytes that are no text at line %1").arg(badLine));
    for (const IdListLine& l : ParseIdList(bytes, as)) {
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

bool ReportColumnRightAligned(int column) {
    return column >= 0 && column < kFixedColumns && kColumns[column].right;
}

int ReportColumnTwips(int column) {
    return column >= 0 && column < kFixedColumns ? kColumns[column].twips : kMemoTwips;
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
    for (const ReportColumn& c : kColumns) table.headers << LabelText(c.caption);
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
            // A null reads as empty, here and below.
            if (members && !members->contains(foldCase(fieldText(row, ReportField::Id)))) return;
            QStringList line;
            line.reserve(columns);
            const QString in = fieldText(row, ReportField::In);
            const QString minutes = StayMinutesText(in, fieldText(row, ReportField::Out));
            if (first.isEmpty() || in < first) first = in;
            if (last.isEmpty() || in > last) last = in;
            for (const ReportColumn& c : kColumns) {
                switch (c.shows) {
                case Shows::Field: line << fieldText(row, c.field); break;
                case Shows::Points: {
                    const QString points = fieldText(row, c.field);
                    line << (points.isEmpty() ? QStringLiteral("0") : points);
                    break;
                }
                case Shows::Minutes: line << minutes; break;
                case Shows::Hours: line << ReportUnitHours(minutes, timeUnit_); break;
                case Shows::Absence: line << QString(); break;
                }
            }
            for (int c = kReportFields; c < row.size(); ++c) line << row.text(c);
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
