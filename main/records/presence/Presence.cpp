#include "main/records/presence/Presence.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/DateText.h"
#include "main/data/InOutMailer.h"
#include "main/data/ListEntry.h"
#include "main/data/Points.h"
#include "main/data/Settings.h"
#include "main/data/VisitPurpose.h"
#include "main/data/TextTables.h"
#include "platform/file/readfile.h"
#include "platform/file/wholefile.h"

namespace kp {
namespace {

// Only a short text is filled: a longer one is kept whole for the search to refuse.
QString pad(const QString& s, int width, const QString& prefix) {
    return s.size() >= width ? s : (prefix + s).right(width);
}

QDateTime timeOf(const QString& canonical) {
    const auto t = ParseDateTimeText(canonical);
    if (!t) throw std::runtime_error("\"" + canonical.toStdString() + "\" is not a date-time");
    return *t;
}


// The stays of a mass exit whose OUT mails are not sent yet: "ID<TAB>in<TAB>out" lines, written
// before the batch's stays are closed and rewritten as each mail goes, so that a run killed
// between the commit and the last mail leaves a trace for the next start.
QString pendingMailsPath() { return QDir(ProgramFolder()).filePath(QStringLiteral("data/massexit-mails.pending")); }

void writePendingMails(const QStringList& lines) {
    if (lines.isEmpty()) {
        QFile::remove(pendingMailsPath());
        return;
    }
    QString error;
    if (!kv::file::WriteWhole(pendingMailsPath(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error,
                              kv::file::Access::OwnerOnly))
        throw std::runtime_error("the list of unsent mass exit mails cannot be written: " + error.toStdString());
}

// Points typed by hand: half-width digits alone, a whole number of 32 bits. "3.5" is refused,
// never rounded.
std::optional<long long> typedPoints(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    const long long n = t.toLongLong();
    if (n > 2147483647LL) return std::nullopt;
    return n;
}

QString failureText(const std::exception& e) {
    return ErrorText(e);
}

}  // namespace

bool DateBoxes::allEmpty() const {
    return year.isEmpty() && month.isEmpty() && day.isEmpty() && hour.isEmpty() && minute.isEmpty();
}

DateBoxes BoxesAt(const QDateTime& t) {
    return {t.toString(QStringLiteral("yyyy")), t.toString(QStringLiteral("MM")), t.toString(QStringLiteral("dd")),
            t.toString(QStringLiteral("HH")), t.toString(QStringLiteral("mm"))};
}

void PadDateBoxes(DateBoxes& b) {
    for (QString* s : {&b.month, &b.day, &b.hour, &b.minute})
        if (!s->isEmpty()) *s = pad(*s, 2, QStringLiteral("0"));
    static const QString yearPrefix[] = {{}, QStringLiteral("200"), QStringLiteral("20"), QStringLiteral("2")};
    if (b.year.size() >= 1 && b.year.size() <= 3) b.year = pad(b.year, 4, yearPrefix[b.year.size()]);
}

std::optional<SearchPoint> SearchPointOf(const DateBoxes& b) {
    if (b.allEmpty()) return SearchPoint{};
    // Each test stands alone; a box left empty in between lowers the granularity.
    std::optional<SearchPoint> p;
    const bool ym = !b.year.isEmpty() && !b.month.isEmpty();
    const QString month = b.year + QLatin1Char('/') + b.month;
    const QString day = month + QLatin1Char('/') + b.day;
    const QString hour = day + QLatin1Char(' ') + b.hour;
    if (ym) p = SearchPoint{1, month};
    if (ym && !b.day.isEmpty()) p = SearchPoint{2, day};
    if (ym && !b.day.isEmpty() && !b.hour.isEmpty()) p = SearchPoint{3, hour};
    if (ym && !b.day.isEmpty() && !b.hour.isEmpty() && !b.minute.isEmpty())
        p = SearchPoint{4, hour + QLatin1Char(':') + b.minute};
    return p;
}

bool StayTimeFormOk(const QString& t) {
    const auto at = [&](int pos, char c) { return t.size() >= pos && t[pos - 1] == QLatin1Char(c); };
    switch (t.size()) {
    case 10: return at(5, '/') && at(8, '/');
    case 16: return at(5, '/') && at(8, '/') && at(14, ':');
    case 19: return at(5, '/') && at(8, '/') && at(14, ':') && at(17, ':');
    default: return false;
    }
}

std::optional<QString> StayTime(const QString& text) {
    if (!StayTimeFormOk(text)) return std::nullopt;
    return NormalizeDateTime(text);
}

PresenceSetup Presence::Load() const {
    PresenceSetup s;
    const Settings settings = Settings::Load(db_);
    s.mailMode = settings.flag(setting::MailNotices);
    s.name2 = settings.name2();
    s.inHeader = settings.has(setting::InOutLabel);
    s.outHeader = settings.has(setting::RightsLabel);
    for (const PurposeRow& purpose : PurposeRows(settings))
        if (!purpose.name.isEmpty()) s.purposes << purpose.name;
    const Rows places = db_.query(GetSQL(StmtPlaces));
    for (size_t i = 0; i < places.size(); ++i) s.places << places.text(i, 0);
    return s;
}

// The text of a search point is a real month, day, hour or minute written in ASCII digits.
bool RealSearchPoint(const SearchPoint& p) {
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})/([0-9]{2})(?:/([0-9]{2})(?: ([0-9]{2})(?::([0-9]{2}))?)?)?$"));
    const QRegularExpressionMatch m = form.match(p.text);
    if (!m.hasMatch()) return false;
    const int parts = p.level + 1;  // year and month, then one more per level
    for (int k = 1; k <= 5; ++k)
        if (m.hasCaptured(k) != (k <= parts)) return false;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), p.level >= 2 ? m.captured(3).toInt() : 1);
    const QTime time(p.level >= 3 ? m.captured(4).toInt() : 0, p.level >= 4 ? m.captured(5).toInt() : 0);
    return day.isValid() && time.isValid();
}

std::vector<StayRow> Presence::Search(const SearchPoint& point, const QString& place, const Depts& depts) const {
    if (point.level > 0 && !RealSearchPoint(point))
        throw UserFailure(QString::fromUtf8("%1の年・月・日・時・分に実在する日時を半角数字で入力してください（%2）。")
                              .arg(LabelText(24), point.text),
                          QStringLiteral("search point \"%1\" is not a point in time of granularity %2")
                              .arg(point.text).arg(point.level));
    const Statement st =
        point.level == 0
            ? GetSQL(StmtPresentNow, depts, CanonicalDateTime(Now()), Value(), Value(place))
            : GetSQL(StmtPresenceAt, depts, point.text, QString::number(point.level), Value(), Value(place));
    const Rows rows = db_.query(st);
    std::vector<StayRow> out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < kStayColumns; ++c) out[i][static_cast<size_t>(c)] = rows.text(i, c);
    return out;
}

QStringList Presence::People(const Depts& depts) const {
    const Rows rows = db_.query(GetSQL(StmtSearchPersons, depts, QString(), QString()));
    QStringList items;
    for (size_t i = 0; i < rows.size(); ++i) items << ListEntry(rows.text(i, 0), rows.text(i, 1));
    return items;
}

std::optional<long long> Presence::PointsFor(const QString& in, const QString& out) const {
    if (out.isEmpty()) return CalcStamp(db_, 0);
    const auto from = StayTime(in);
    const auto to = StayTime(out);
    if (!from || !to) return std::nullopt;
    return CalcStamp(db_, static_cast<double>(MinuteBoundaries(timeOf(*from), timeOf(*to))));
}

// Two stays of one person never overlap: a closed stay holds [in, out), an open one only its in
// time (it has earned nothing yet). `keep` is the in time of the stay being corrected.
void Presence::refuseOverlap(const QString& id, const QString& in, const QString& out, const QString& keep) const {
    const auto overlaps = [](const QString& in1, const QString& out1, const QString& in2, const QString& out2) {
        // One person is inside once: the database refuses a second open stay as well.
        if (in1 == in2 || (out1.isEmpty() && out2.isEmpty())) return true;
        if (out1.isEmpty()) return in2 <= in1 && in1 < out2;
        if (out2.isEmpty()) return in1 <= in2 && in2 < out1;
        return in1 < out2 && in2 < out1;
    };
    const Rows stays = db_.query(GetSQL(StmtStaysOfPerson, id));
    for (size_t i = 0; i < stays.size(); ++i) {
        const QString otherIn = stays.text(i, 1).left(19), otherOut = stays.text(i, 2).left(19);
        if (otherIn == keep || !overlaps(in, out, otherIn, otherOut)) continue;
        const QString shown = otherIn + QStringLiteral(" - ") + otherOut;
        throw UserFailure(
            QString::fromUtf8("%1 には %2 の記録があり、重なります。%3・%4を確かめてください。").arg(id, shown, LabelText(26), LabelText(20)),
            QStringLiteral("%1 already has a stay %2 overlapping %3 - %4").arg(id, shown, in, out));
    }
}

RegisterEnd Presence::Register(StayForm& f, bool mailMode, PresenceView& view) {
    if (f.in.isEmpty() && f.out.isEmpty() && f.person.isEmpty()) return RegisterEnd::Nothing;
    const auto refuse = [&](int message) {
        view.Show(MsgText(message));
        return RegisterEnd::Refused;
    };
    if ((!f.in.isEmpty() && !StayTimeFormOk(f.in)) || (!f.out.isEmpty() && !StayTimeFormOk(f.out))) return refuse(25);
    if (f.in.isEmpty() && !f.out.isEmpty()) return refuse(27);
    if (!f.loadedIn.isEmpty() && !f.in.isEmpty() && f.in != f.loadedIn) {
        f.in = f.loadedIn;
        return refuse(26);
    }
    const std::optional<QString> in = f.in.isEmpty() ? std::optional<QString>(QString()) : StayTime(f.in);
    const std::optional<QString> out = f.out.isEmpty() ? std::optional<QString>(QString()) : StayTime(f.out);
    if (!in || !out) {
        view.Show(BadDateText(LabelText(in ? 20 : 26), QStringLiteral("実在する日時を yyyy/mm/dd hh:mm の形で入力してください。")));
        return RegisterEnd::Refused;
    }

    const QString id = ListEntryCode(f.person);
    const bool remove = in->isEmpty() && out->isEmpty() && !f.loadedIn.isEmpty();
    if (remove && !view.Ask(MsgText(13))) return RegisterEnd::Declined;
    if (!remove) {
        if (f.points.isEmpty()) f.points = QStringLiteral("0");
        if (f.loadedPoints.isEmpty()) f.loadedPoints = QStringLiteral("0");
    }
    long long minutes = 0;
    try {
        if (id.isEmpty())
            throw UserFailure(QString::fromUtf8("%1を選んでください。").arg(LabelText(14)), "no person is chosen");
        std::optional<long long> points, before;
        if (!remove) {
            if (in->isEmpty())
                throw UserFailure(QString::fromUtf8("%1を入力してください。").arg(LabelText(26)), "the in time is empty");
            points = typedPoints(f.points);
            before = WholeNumber(f.loadedPoints);
            if (!points)
                throw UserFailure(QString::fromUtf8("「%1」には0以上の整数を半角で入力してください。").arg(LabelText(4)),
                                  QStringLiteral("points \"%1\" are not a whole number of 32 bits from 0").arg(f.points));
            if (!before)
                throw UserFailure(QString::fromUtf8("読み込んだ記録の%1が整数ではありません。").arg(LabelText(4)),
                                  QStringLiteral("loaded points \"%1\" are not a whole number of 32 bits").arg(f.loadedPoints));
            if (!out->isEmpty() && *out < *in)
                throw UserFailure(QString::fromUtf8("%1が%2より前です。").arg(LabelText(20), LabelText(26)),
                                  QStringLiteral("out time %1 is before in time %2").arg(*out, *in));
        }
        // A writer from the start: no other station can record a stay between the overlap check
        // and the write.
        Transaction tx(db_);
        if (!remove) refuseOverlap(id, *in, *out, f.newRecord ? QString() : *in);
        const auto gone = [&] {
            return UserFailure(QString::fromUtf8("この入退室記録は既にありません。検索し直してください。"),
                               QStringLiteral("the stay of %1 entering at %2 no longer exists").arg(id, f.loadedIn.isEmpty() ? *in : f.loadedIn));
        };
        if (remove) {
            // The person's total keeps the points of a deleted stay.
            if (db_.execute(GetSQL(StmtDeleteStay, id, f.loadedIn)) == 0) throw gone();
        } else {
            const long long difference = f.newRecord ? *points : *points - *before;
            if (f.newRecord) {
                db_.execute(GetSQL(StmtInsertStay, ZaisekiFields{f.purpose}, id, *in, Value(*out), Value(f.place),
                                   Value(*points)));
            } else if (db_.execute(GetSQL(StmtSetStayOut, id, *in, Value(*out), Value(), Value(*points))) == 0) {
                // Its total would otherwise gain points of a stay that is gone.
                throw gone();
            }
            // A purpose not changed stays as stored, also one the list does not offer (none defined).
            if (f.newRecord || f.purpose != f.loadedPurpose) db_.execute(GetSQL(StmtSetStayTarget, id, *in, f.purpose));
            db_.execute(GetSQL(StmtAddPersonStamp, id, Value(difference)));
            if (!out->isEmpty()) minutes = MinuteBoundaries(timeOf(*in), timeOf(*out));
        }
        tx.commit();
    } catch (const std::exception& e) {
        view.Show(failureText(e));
        return RegisterEnd::Failed;
    }

    // The change is committed: mails never wait inside a transaction.
    // A mail tells the entry or exit of the stay, not the moment it was corrected.
    const auto mail = [&](const QString& direction, const Value& stay, const Value& points, const QString& at) {
        if (!view.Ask(MsgText(32))) return true;
        return InOutMailSucceeded(mail_.sendAt(id, direction, stay, points, timeOf(at)));
    };
    // A failed mail is told, and so is the change it did not undo.
    const auto mailFailed = [&] {
        view.Show(MsgText(8));
        view.Show(MsgText(12));
        return RegisterEnd::MailFailed;
    };
    if (f.loadedIn.isEmpty() && !in->isEmpty() && mailMode && !mail(QStringLiteral("I"), QString(), QString(), *in))
        return mailFailed();
    if (f.loadedOut.isEmpty() && !out->isEmpty() && mailMode &&
        !mail(QStringLiteral("O"), Value(minutes), Value(f.points), *out))
        return mailFailed();
    view.Show(MsgText(12));
    return RegisterEnd::Done;
}

int LogUnsentMassExitMails(Database& db) {
    const kv::file::ReadResult read = kv::file::ReadWhole(pendingMailsPath(), kv::file::kListLimit);
    if (read.missing()) return 0;
    int logged = 0;
    if (read.ok()) {
        const QStringList lines = QString::fromUtf8(read.bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList p = line.split(QLatin1Char('\t'));
            if (p.size() != 3) continue;
            // Only stays that were closed by that run: a batch that never committed closed nothing.
            const Rows stay = db.query(GetSQL(StmtStayByKey, p[0], p[1]));
            if (stay.empty() || stay.text(0, 2).left(19) != p[2]) continue;
            WriteLog(LogTimePrefix() + QString::fromUtf8("一斉退室の通知メール未送信 ID=%1 入室=%2 退室=%3").arg(p[0], p[1], p[2]));
            ++logged;
        }
    }
    QFile::remove(pendingMailsPath());
    return logged;
}

MassExitResult Presence::MassExit(const std::vector<StayRow>& rows, bool mailMode, PresenceView& view) {
    MassExitResult r;
    if (!view.Ask(MsgText(28))) return r;
    r.ran = true;
    const bool mails = mailMode && view.Ask(MsgText(32));
    const int total = static_cast<int>(rows.size());
    struct Closed {
        int row;
        long long minutes, points;
        QDateTime out;
    };
    const auto pendingOf = [&rows](const std::vector<Closed>& closed) {
        QStringList lines;
        for (const Closed& c : closed) {
            const StayRow& row = rows[static_cast<size_t>(c.row)];
            lines << row[0] + QLatin1Char('\t') + row[3] + QLatin1Char('\t') + CanonicalDateTime(c.out);
        }
        return lines;
    };
    // Stays are closed a batch at a time: each batch is one short transaction (a commit waits for
    // the disk), and window events and mails run only between batches.
    constexpr int kBatch = 50;
    QString failure;
    for (int first = 0; first < total && r.error.isEmpty(); first += kBatch) {
        view.Progress(first, total);
        std::vector<Closed> closed;
        int skipped = 0;
        try {
            Transaction tx(db_);
            for (int k = first; k < std::min(total, first + kBatch); ++k) {
                const StayRow& row = rows[static_cast<size_t>(k)];
                // Listed as closed (within the present minute, or later by hand): its times stay.
                if (!row[4].isEmpty()) {
                    ++skipped;
                    continue;
                }
                // Closed meanwhile (at the station, by hand): never closed a second time.
                const Rows stay = db_.query(GetSQL(StmtStayByKey, row[0], row[3]));
                if (stay.empty() || !stay.text(0, 2).isEmpty()) {
                    ++skipped;
                    continue;
                }
                const QDateTime now = Now();
                const long long minutes = MinuteBoundaries(timeOf(row[3]), now);
                const long long points = CalcStamp(db_, static_cast<double>(minutes));
                db_.execute(GetSQL(StmtSetStayOut, row[0], row[3], CanonicalDateTime(now), Value(), Value(points)));
                closed.push_back({k, minutes, points, now});
            }
            if (mails) writePendingMails(pendingOf(closed));
            tx.commit();
        } catch (const std::exception& e) {
            r.error = QString::fromStdString(e.what());
            failure = failureText(e);
            break;
        }
        r.closed += static_cast<int>(closed.size());
        r.skipped += skipped;
        if (!mails) continue;
        QStringList pending = pendingOf(closed);
        for (const Closed& c : closed) {
            view.Progress(c.row, total);
            const StayRow& row = rows[static_cast<size_t>(c.row)];
            const Value sent = mail_.sendAt(row[0], QStringLiteral("O"), Value(c.minutes), Value(c.points), c.out);
            if (!InOutMailSucceeded(sent)) r.failures << row[0] + QStringLiteral(" ") + row[1] + QStringLiteral(": ") + sent.toText();
            pending.removeFirst();
            try {
                writePendingMails(pending);
            } catch (const std::exception& e) {
                WriteLog(QString::fromStdString(e.what()));  // the mails go on; only the trace is lost
            }
        }
    }
    view.Progress(total, total);  // the progress window goes before any box that tells the end
    if (!failure.isEmpty()) view.Show(failure);
    if (!r.failures.isEmpty()) view.Show(MsgText(8) + QStringLiteral("\r\n") + r.failures.join(QStringLiteral("\r\n")));
    if (r.error.isEmpty()) view.Show(MsgText(12));
    return r;
}

}  // namespace kp
