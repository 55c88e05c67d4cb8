#include "main/settings/InOutImport.h"

#include <QHash>
#include <QRegularExpression>
#include <map>

#include "main/data/Catalogue.h"
#include "main/data/Points.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "platform/csv/csvfile.h"

namespace kp {

namespace {

constexpr int kFields = 4;

[[noreturn]] void refuse(const char* reason, int line) {
    throw ImportRefusal{MsgText(31) + QLatin1Char(' ') + QLatin1String(reason) + QStringLiteral("(Line:%1)").arg(line)};
}

}  // namespace

std::optional<QDateTime> InOutImport::ReadTime(const QString& text) {
    static const QRegularExpression slashed(
        QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2}) (\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    static const QRegularExpression dashed(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = slashed.match(t);
    if (!m.hasMatch()) m = dashed.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !time.isValid()) return std::nullopt;
    // Wall-clock arithmetic: a stay's length ignores any change of the clock in between.
    return QDateTime(d, time, Qt::UTC);
}

long long InOutImport::StayMinutes(const QDateTime& start, const QDateTime& end) {
    const auto minute = [](const QDateTime& t) {
        const qint64 s = t.toSecsSinceEpoch();
        return s >= 0 ? s / 60 : (s - 59) / 60;
    };
    return minute(end) - minute(start);
}

Outcome InOutImport::Import(const QString& path, bool skipFirst, bool replace, const Progress& progress) const {
    return StoreImport(db_, path, [&](kv::csv::Reader& reader) {
        const QString place = Settings::Load(db_).text(setting::Name2);
        QHash<QString, bool> personExists;                 // by upper-case ID
        QHash<QString, std::optional<QString>> targets;    // purpose name by five-digit code
        QHash<long long, long long> pointsOf;              // by stay minutes
        std::map<QString, long long> totals;               // change of each person's total
        std::vector<Statement> changes;
        // Times go to the catalogue as date-times: they are checked already, and a text would
        // be parsed again for every statement.
        struct Stay {
            QString id, upperId;
            QDateTime start;
            Value end;
            long long minutes;
            QString target;
        };
        std::vector<Stay> accepted;
        kv::csv::Record rec;
        bool first = true;
        while (reader.next(rec)) {
            if (progress) progress(reader.position(), reader.length());
            if (rec.isEmpty()) continue;  // an empty line is no record
            const int line = rec.line;
            if (rec.unterminatedQuote)
                throw ImportRefusal{MsgText(30) + QStringLiteral("\r\n\" not closed (Line:%1)").arg(line)};
            if (std::exchange(first, false) && skipFirst) continue;
            if (rec.size() > kFields) refuse("Too many items", line);
            const QString id = rec.field(0), startText = rec.field(1), endText = rec.field(2), code = rec.field(3);

            const std::optional<QDateTime> start = ReadTime(startText);
            if (!start) refuse("StartDate", line);
            std::optional<QDateTime> end;
            if (!endText.isEmpty()) {
                end = ReadTime(endText);
                if (!end) refuse("EndDate", line);
                if (*end < *start) refuse("Relation at date", line);
            }
            if (id.isEmpty() || code.isEmpty()) refuse("Item is not input", line);
            const QString upperId = id.toUpper();
            auto known = personExists.find(upperId);
            if (known == personExists.end())
                known = personExists.insert(upperId, !db_.query(GetSQL(StmtPersonById, id)).empty());
            if (!*known) refuse("ID not found", line);
            const QString padded = (QStringLiteral("00000") + code).right(5);
            auto target = targets.find(padded);
            if (target == targets.end()) {
                const Rows r = db_.query(GetSQL(StmtImportTargetName, padded));
                target = targets.insert(padded, r.empty() ? std::nullopt : std::optional<QString>(r.text(0, 0)));
            }
            if (!*target) refuse("Target not found", line);
            accepted.push_back(Stay{id, upperId, *start, end ? Value(*end) : Value::null(),
                                    end ? StayMinutes(*start, *end) : 0, **target});
        }

        // The stays already stored, looked up together.
        std::vector<Statement> lookups;
        lookups.reserve(accepted.size());
        for (const Stay& st : accepted) lookups.push_back(GetSQL(StmtStayByKey, st.id, st.start));
        const std::vector<Rows> stored = LookUpTogether(db_, lookups);

        QHash<QString, long long> fileStays;  // stays of this file: points by ID and start
        for (size_t i = 0; i < accepted.size(); ++i) {
            const Stay& st = accepted[i];
            const QString key = st.upperId + QLatin1Char('\t') + QString::number(st.start.toSecsSinceEpoch());
            long long oldPoints = 0;
            bool exists = false;
            if (auto earlier = fileStays.find(key); earlier != fileStays.end()) {
                exists = true;
                oldPoints = *earlier;
            } else if (!stored[i].empty()) {
                exists = true;
                oldPoints = static_cast<long long>(stored[i][0][4].toNumber());
            }
            if (exists && !replace) continue;
            auto points = pointsOf.find(st.minutes);
            if (points == pointsOf.end()) points = pointsOf.insert(st.minutes, CalcStamp(db_, double(st.minutes)));
            if (exists) changes.push_back(GetSQL(StmtDeleteStayByKey, st.id, st.start));
            changes.push_back(GetSQL(StmtImportStay, st.upperId, st.start, st.end, Value(*points), Value(st.target),
                                     Value(place)));
            totals[st.upperId] += *points - oldPoints;
            fileStays.insert(key, *points);
        }
        for (const auto& [person, change] : totals)
            if (change != 0) changes.push_back(GetSQL(StmtAddPersonStamp, person, Value(change)));
        return changes;
    });
}

}  // namespace kp
