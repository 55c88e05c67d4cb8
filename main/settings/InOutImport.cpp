#include "main/settings/InOutImport.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <tuple>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/DateText.h"
#include "main/data/FieldText.h"
#include "main/data/Points.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "platform/csv/csvfile.h"

namespace kp {

namespace {

constexpr int kFields = 4;

[[noreturn]] void refuse(const QString& reason, int line) {
    throw ImportRefusal{MsgText(31) + QLatin1Char(' ') + reason + QStringLiteral("(Line:%1)").arg(line)};
}
[[noreturn]] void refuse(const char* reason, int line) { refuse(QLatin1String(reason), line); }

}  // namespace

std::optional<QDateTime> InOutImport::ReadTime(const QString& text) {
    const std::optional<QDateTime> t = ParseDateTimeText(text);
    if (!t) return std::nullopt;
    // Wall-clock arithmetic: a stay's length ignores any change of the clock in between.
    return QDateTime(t->date(), t->time(), Qt::UTC);
}

// A stay of the file, checked; one per person and IN time.
struct InOutImport::Stay {
    QString id, upperId;
    QDateTime start;
    Value end;
    long long points;
    QString target;
    int line;
    QDateTime until;  // the end of a finished stay; null for an open one
};

QString InOutImport::StoppedText() {
    return QStringLiteral("取り込みを中止しました。取り込んだ分は取り消してあります。");
}

Outcome InOutImport::Import(const QString& path, bool skipFirst, bool replace, const Progress& progress,
                            const std::function<bool()>& stop, const ReadingChoice& choose) const {
    return StoreImportWith(path, [&](kv::csv::Reader& reader) -> std::function<void()> {
        const QString place = Settings::Load(db_).text(setting::Name2);
        // A stay that begins later than the import would be taken for the person's open stay by
        // the door once it begins, beside the real one; one that ends later would keep the door
        // from recording the person until then, and earn points for time not yet spent: refused.
        const QDateTime moment = ReadTime(CanonicalDateTime(Now())).value_or(QDateTime());
        QHash<QString, bool> personExists;                 // by upper-case ID
        QHash<QString, std::optional<QString>> targets;    // purpose name by five-digit code
        QHash<long long, long long> pointsOf;              // by stay minutes
        // Reading is the first half of the progress, storing the second.
        const qint64 half = reader.length();
        std::vector<Stay> stays;
        kv::csv::Record rec;
        bool first = true;
        while (reader.next(rec)) {
            if (progress) progress(reader.position(), 2 * half);
            if (rec.isEmpty()) continue;  // an empty line is no record
            const int line = rec.line;
            if (rec.unterminatedQuote)
                throw ImportRefusal{ErrorText(QString::fromUtf8("%1行目の引用符（\"）が閉じられていません。").arg(line))};
            if (std::exchange(first, false) && skipFirst) continue;
            if (rec.size() > kFields) refuse("Too many items", line);
            const QString id = rec.field(0), startText = rec.field(1), endText = rec.field(2), code = rec.field(3);

            const std::optional<QDateTime> start = ReadTime(startText);
            if (!start) refuse("StartDate", line);
            if (moment.isValid() && *start > moment) refuse("StartDate is later than now", line);
            std::optional<QDateTime> end;
            if (!endText.isEmpty()) {
                end = ReadTime(endText);
                if (!end) refuse("EndDate", line);
                if (*end < *start) refuse("Relation at date", line);
                if (moment.isValid() && *end > moment) refuse("EndDate is later than now", line);
            }
            // The person's ID in the one form it is stored in, however the file spells it.
            const QString upperId = StoredIdText(id);
            if (upperId.isEmpty() || code.isEmpty()) refuse("Item is not input", line);
            auto known = personExists.find(upperId);
            if (known == personExists.end())
                known = personExists.insert(upperId, !db_.query(GetSQL(StmtPersonById, upperId)).empty());
            if (!*known) refuse("ID not found", line);
            const QString padded = (QStringLiteral("00000") + code).right(5);
            auto target = targets.find(padded);
            if (target == targets.end()) {
                const Rows r = db_.query(GetSQL(StmtImportTargetName, padded));
                target = targets.insert(padded, r.empty() ? std::nullopt : std::optional<QString>(r.text(0, 0)));
            }
            if (!*target) refuse("Target not found", line);
            const long long minutes = end ? MinuteBoundaries(*start, *end) : 0;
            auto points = pointsOf.find(minutes);
            if (points == pointsOf.end()) points = pointsOf.insert(minutes, CalcStamp(db_, double(minutes)));
            Stay st{upperId, upperId, *start, end ? Value(*end) : Value::null(), *points, **target, line,
                    end.value_or(QDateTime())};
            stays.push_back(std::move(st));
        }
        refuseOverlapsInFile(stays);
        return [this, stays = std::move(stays), replace, place, progress, half, stop] {
            store(stays, replace, place, [&](size_t done) {
                if (progress) progress(half + (stays.empty() ? half : qint64(double(half) * done / stays.size())), 2 * half);
            }, stop);
        };
    }, choose);
}

// Two finished stays of one person that overlap would count the same time twice, in points and
// in the reports; two stays of one person that begin at one moment overlap, finished or open.
// Each person's stays by start (and line): one overlaps an earlier one when it begins at the
// same moment or before the latest end so far. The pair whose later line comes first in the
// file is named.
void InOutImport::refuseOverlapsInFile(const std::vector<Stay>& stays) {
    std::vector<const Stay*> byStart;
    for (const Stay& st : stays) byStart.push_back(&st);
    std::sort(byStart.begin(), byStart.end(), [](const Stay* a, const Stay* b) {
        return std::tie(a->upperId, a->start, a->line) < std::tie(b->upperId, b->start, b->line);
    });
    const Stay* reaching = nullptr;  // the person's finished stay that ends last so far
    const Stay* previous = nullptr;
    std::pair<int, int> found{0, 0};   // the later line and the earlier
    const auto name = [&found](const Stay* a, const Stay* b) {
        const std::pair<int, int> lines = std::minmax(a->line, b->line);
        if (found.first == 0 || lines.second < found.first) found = {lines.second, lines.first};
    };
    for (const Stay* st : byStart) {
        if (previous && previous->upperId != st->upperId) reaching = nullptr;
        if (previous && previous->upperId == st->upperId && previous->start == st->start) name(previous, st);
        previous = st;
        if (!st->until.isValid()) continue;
        if (reaching && st->start < reaching->until) name(reaching, st);
        if (!reaching || st->until > reaching->until) reaching = st;
    }
    if (found.first != 0) refuse(QStringLiteral("Overlaps the stay of line %1").arg(found.second), found.first);
}

// The door takes a person's latest stay for their visit: a stay imported that overlaps one still
// open would hide it (the next exit becomes an entry, and the open one is counted present for
// ever), and an open one imported before a later stay would be hidden by it. Looked up in the
// step that writes, so stays stored meanwhile count too.
void InOutImport::refuseOverlap(const Stay& st) const {
    const Rows other = st.end.isNull() ? db_.query(GetSQL(StmtStayEndingAfter, st.upperId, st.start))
                                       : db_.query(GetSQL(StmtOpenStayBefore, st.upperId, st.start, st.end));
    if (other.empty()) return;
    const QString from = other.text(0, 0);
    refuse(other[0][1].isBlank() ? QStringLiteral("Overlaps the open stay from %1").arg(from)
                                : QStringLiteral("Open stay overlaps the stay from %1").arg(from),
           st.line);
}

void InOutImport::store(const std::vector<Stay>& stays, bool replace, const QString& place,
                        const std::function<void(size_t)>& stored, const std::function<bool()>& stop) const {
    ImportJournal journal(db_, steps_);
    try {
        for (size_t next = 0; next < stays.size();) {
            // One step: each stay looked up and written in the same transaction, so a stay
            // stored meanwhile (by another instance) is seen.
            ImportStep step(steps_);
            std::map<QString, long long> totals;  // change of each person's total
            Transaction tx(db_);
            while (next < stays.size()) {
                const Stay& st = stays[next++];
                const QString start = CanonicalDateTime(st.start);
                const Rows stored = db_.query(GetSQL(StmtStayByKey, st.id, st.start));
                long long old = 0;
                if (!stored.empty()) {
                    if (!replace) {
                        if (step.due()) break;
                        continue;
                    }
                    old = static_cast<long long>(stored[0][4].toNumber());
                    journal.staysDeleting(st.id, start);
                    db_.execute(GetSQL(StmtDeleteStayByKey, st.id, st.start));
                }
                refuseOverlap(st);
                db_.execute(GetSQL(StmtImportStay, st.upperId, st.start, st.end, Value(st.points), Value(st.target),
                                   Value(place)));
                journal.stayInserted();
                totals[st.upperId] += st.points - old;
                if (step.due()) break;
            }
            for (const auto& [person, change] : totals) {
                if (change == 0) continue;
                db_.execute(GetSQL(StmtAddPersonStamp, person, Value(change)));
            }
            tx.commit();
            stored(next);
            if (next < stays.size()) {
                if (stop && stop()) throw ImportRefusal{StoppedText()};
                journal.keepRoomToUndo();
                LetOtherWritersIn();
            }
        }
        journal.finish();
        db_.checkpoint();
    } catch (...) {
        try {
            journal.undo();
        } catch (const std::exception& e) {
            // What is left is undone at the next start (or the next import).
            WriteLog(LogTimePrefix() + QString::fromUtf8(e.what()));
        }
        db_.checkpoint();
        throw;
    }
}

}  // namespace kp
