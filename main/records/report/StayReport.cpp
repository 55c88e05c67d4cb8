#include "main/records/report/StayReport.h"

#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

#include "main/data/CommonFunction.h"
#include "main/data/DateText.h"
#include "main/data/Session.h"
#include "main/data/Settings.h"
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

// Minutes since the start of the day count; read by hand, a year's report holds many thousands.
std::optional<long long> minuteNumber(const QString& t) {
    if (t.size() >= 16 && t[4] == '/' && t[7] == '/' && t[10] == ' ' && t[13] == ':') {
        auto num = [&t](int from, int n, bool* ok) { return QStringView(t).mid(from, n).toInt(ok); };
        bool ok[5];
        const QDate d(num(0, 4, &ok[0]), num(5, 2, &ok[1]), num(8, 2, &ok[2]));
        const int h = num(11, 2, &ok[3]), m = num(14, 2, &ok[4]);
        if (ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && d.isValid() && h >= 0 && h < 24 && m >= 0 && m < 60)
            return d.toJulianDay() * 1440 + h * 60 + m;
    }
    const auto parsed = ParseDateTimeText(t);
    if (!parsed) return std::nullopt;
    return parsed->date().toJulianDay() * 1440 + parsed->time().hour() * 60 + parsed->time().minute();
}

QString log(const char* fixed, const QString& value = {}) {
    return LogTimePrefix() + QString::fromUtf8(fixed) + value;
}
QString log(const QString& prefix, const char* fixed, const QString& value) {
    return prefix + QString::fromUtf8(fixed) + value;
}

QString sqlFailure(const Statement& st, const QSqlQuery& q) {
    return QStringLiteral("statement %1: %2").arg(st.number).arg(q.lastError().text());
}

// The absence minutes of many stays, as GetLeaveTime gives them, with its statement prepared once:
// a year's report looks up hundreds of thousands of stays.
class LeaveLookup {
public:
    QString minutes(const QString& id, const QString& in) {
        if (!query_) {
            st_ = GetSQL(StmtLeavesOfStay, Value(id), Value(in));
            query_.emplace(Db().handle());
            query_->setForwardOnly(true);
            if (!query_->prepare(st_.text)) throw DbError(sqlFailure(st_, *query_).toStdString());
        }
        // The IN time comes from the stay itself, so it is the absence row's key as stored.
        query_->bindValue(0, id);
        query_->bindValue(1, in);
        if (!query_->exec()) throw DbError(sqlFailure(st_, *query_).toStdString());
        QString minutes = QStringLiteral("0");
        if (query_->next()) minutes = query_->value(4).toString();  // a null reads as empty
        query_->finish();
        return minutes;
    }

private:
    Statement st_;
    std::optional<QSqlQuery> query_;
};

}  // namespace

int ReportTimeUnitOf(const std::optional<QString>& setting) {
    if (setting && *setting == QLatin1String("15M")) return 15;
    if (setting && *setting == QLatin1String("30M")) return 30;
    return 1;
}

QString ReportStayMinutes(const QString& in, const QString& out) {
    if (out.isEmpty()) return {};
    const auto a = minuteNumber(in), b = minuteNumber(out);
    if (!a || !b) return {};
    return QString::number(*b - *a);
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
    const QString text = kv::text::decodeAnsiOrUtf8(bytes);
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
            ids.push_back({line, (comma < 0 ? content : content.left(comma)).toString()});
        }
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n')) ++end;
        start = end + 1;
    }
    return ids;
}

QString IdListCheck::missingText() const {
    QString text;
    for (int line : missingLines) text += QStringLiteral("No.%1 ").arg(line);
    return text;
}

IdListCheck CheckIdList(const QString& path, bool building) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    IdListCheck check;
    for (const IdListLine& l : ParseIdList(bytes)) {
        WriteLog(log("在籍レポート抽出用ID存在チェック開始 ", l.id));
        if (Db().query(GetSQL(StmtPersonById, Value(l.id))).empty()) {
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

StayReport::StayReport() {
    const Settings settings = Settings::Load();
    std::optional<QString> unit;
    if (settings.has(setting::TimeUnit)) unit = settings.text(setting::TimeUnit);
    timeUnit_ = ReportTimeUnitOf(unit);
    visible_ = VisibleDepartments();
}

void StayReport::build(const ReportRequest& request, ReportTable& table, const Progress& progress) const {
    table.clear();
    static const int captions[kFixedColumns] = {0, 2, 14, 25, 26, 20, 11, 4, 17, 34, 12, 124};
    for (int n : captions) table.headers << LabelText(n);
    for (size_t k = 0; k < request.fields.Check1.size(); ++k)
        if (request.fields.Check1[k]) table.headers << LabelText(27 + static_cast<int>(k));

    std::optional<QSet<QString>> members;
    if (request.memberIds) {
        members.emplace();
        for (const QString& id : *request.memberIds) members->insert(id.toUpper());
    }
    WriteLog(log("在籍レポート抽出用ID数 ", QString::number(request.memberIds ? request.memberIds->size() : 0)));

    Depts depts = visible_;
    if (!request.selectedDepts.isEmpty()) depts = Depts{request.selectedDepts, {}, false};
    const Statement st = GetSQL(StmtStayReport, request.fields, depts,
                                request.closedOnly ? Value(QStringLiteral("1")) : Value());

    // Every row is read before any window event runs, so no statement is open meanwhile.
    std::vector<QStringList> fetched;
    {
        QSqlQuery q(Db().handle());
        q.setForwardOnly(true);
        if (!q.prepare(st.text)) throw DbError(sqlFailure(st, q).toStdString());
        for (const QVariant& v : st.values) q.addBindValue(v);
        if (!q.exec()) throw DbError(sqlFailure(st, q).toStdString());
        const int fields = q.record().count();
        while (q.next()) {
            if (members && !members->contains(q.value(fId).toString().toUpper())) continue;
            QStringList f;
            f.reserve(fields);
            for (int c = 0; c < fields; ++c) f << q.value(c).toString();  // a null reads as empty
            fetched.push_back(std::move(f));
        }
        if (q.lastError().isValid()) throw DbError(sqlFailure(st, q).toStdString());
    }

    const qsizetype total = static_cast<qsizetype>(fetched.size());
    table.rows.reserve(fetched.size());
    QStringList logLines;
    auto flushLog = [&logLines] {
        if (logLines.isEmpty()) return;
        WriteLog(logLines.join(QStringLiteral("\r\n")));
        logLines.clear();
    };
    // The absence lookups run in read transactions of one step each: one lock for many lookups
    // instead of one per lookup, and none open while the progress lets window events run.
    std::optional<Transaction> reading;
    LeaveLookup leave;
    QString prefix;  // the log lines' time, read once a step
    for (qsizetype i = 0; i < total; ++i) {
        if (!reading) {
            reading.emplace(Db());
            prefix = LogTimePrefix();
        }
        const QStringList& f = fetched[static_cast<size_t>(i)];
        const QString& id = f[fId];
        if (members) {
            logLines << log(prefix, "在籍レポート抽出用ID発見 ", id) << log(prefix, "対象者情報セット ", id);
        } else {
            logLines << log(prefix, "在籍レポート抽出用IDが無いため全数表示パターンで開始 ", id);
        }
        QStringList line;
        line.reserve(table.headers.size());
        const QString minutes = ReportStayMinutes(f[fIn], f[fOut]);
        line << id << f[fDept] << f[fName] << f[fInDay] << f[fIn] << f[fOut] << minutes
             << (f[fStamp].isEmpty() ? QStringLiteral("0") : f[fStamp]) << f[fPlace] << f[fTarget]
             << ReportUnitHours(minutes, timeUnit_)
             << leave.minutes(id, f[fIn]);
        for (qsizetype k = kFixedFields; k < f.size(); ++k) line << f[k];
        table.rows.push_back(std::move(line));
        if ((i + 1) % kProgressStep == 0) {
            reading->commit();
            reading.reset();
            flushLog();
            if (progress && !progress(i + 1, total)) break;
        }
    }
    if (reading) reading->commit();
    flushLog();
    if (progress) progress(total, total);
}

QString WriteReportCsv(const QString& path, const ReportTable& table) {
    kv::csv::Writer writer(path);
    bool ok = writer.open() && writer.writeHeader(table.headers);
    for (size_t i = 0; ok && i < table.rows.size(); ++i) ok = writer.writeRecord(table.rows[i]);
    ok = ok && writer.commit();
    if (ok) return {};
    const QString error = writer.errorString();
    return error.isEmpty() ? path : error;
}

}  // namespace kp
