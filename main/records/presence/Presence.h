#pragma once
// The rules of the presence list: who was on site at a month, day, hour or minute (or is now),
// the hand corrections of stays, and signing out everyone listed at once. Each change of the
// database runs in one transaction; mails are sent only after it has been committed.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "main/data/Catalogue.h"

namespace kp {

class Database;
class InOutMailer;

// The five search boxes: year, month, day, hour, minute.
struct DateBoxes {
    QString year, month, day, hour, minute;
    bool allEmpty() const;
    bool operator==(const DateBoxes&) const = default;
};
// The boxes filled with a time: "yyyy", "MM", "dd", "HH", "mm".
DateBoxes BoxesAt(const QDateTime& t);
// Month to minute padded to two characters, a short year completed to four ("7" is 2007,
// "24" is 2024, "013" is 2013). Empty boxes stay empty.
void PadDateBoxes(DateBoxes& boxes);

// What a search looks for: level 0 who is present now; 1 a month ("yyyy/MM"), 2 a day, 3 an
// hour, 4 a minute, each with the text of that point in time.
struct SearchPoint {
    int level = 0;
    QString text;
};
// The point of padded boxes; nullopt when the year or the month is missing (refused).
std::optional<SearchPoint> SearchPointOf(const DateBoxes& boxes);

// Whether the text of the point is a real month, day, hour or minute in ASCII digits.
bool RealSearchPoint(const SearchPoint& point);

// One grid row: ID, name, department, in, out, place, purpose, points.
using StayRow = std::array<QString, 8>;
constexpr int kStayColumns = 8;

// The screen's own questions and messages, answered by the window (or by a test).
class PresenceView {
public:
    virtual ~PresenceView() = default;
    virtual bool Ask(const QString& text) = 0;  // Yes/No; true for Yes
    virtual void Show(const QString& text) = 0;
    // Called before row `done` of `total`, and once with done == total when the work ends
    // (before any message telling how it ended); window events may run.
    virtual void Progress(int done, int total) = 0;
};

// What the screen reads when it opens.
struct PresenceSetup {
    bool mailMode = false;  // INFORMATION/MAIL is "1"
    QString name2;          // SYSTEM/NAME2: the place of stays entered by hand
    bool inHeader = false;  // MENULABEL 0001 exists: column 3 gets its header
    bool outHeader = false; // MENULABEL 0002 exists: column 4 gets its header
    QStringList places;     // distinct places of all stays, sorted (a stay without one gives "")
    QStringList purposes;   // purpose names in code order
};

// The maintenance frame as the register reads it.
struct StayForm {
    QString person;        // "ID|Name"
    QString in, out;       // as typed
    QString points;        // the stay's points as typed
    QString loadedPoints;  // the points of the stay as it was loaded
    QString place;
    QString purpose;
    QString loadedPurpose;  // the purpose shown when the stay was loaded: kept unless changed
    bool newRecord = false;
    QString loadedIn, loadedOut;  // of the stay loaded from the grid; empty in new-record mode
};

enum class RegisterEnd {
    Nothing,     // nothing typed, nothing done
    Refused,     // a check refused it (message shown); nothing changed
    Declined,    // the delete question was answered No
    Failed,      // the change failed and was undone (message 30 shown)
    MailFailed,  // the change is saved; a notice mail failed (messages 8 and 12 shown)
    Done,        // saved (message 12 shown): clear the frame and search again
};

struct MassExitResult {
    bool ran = false;      // false: the question was answered No
    int closed = 0;        // stays signed out
    int skipped = 0;       // stays no longer open
    QStringList failures;  // "ID: reason" for each mail that failed
    QString error;         // a database failure that stopped the run
};

class Presence {
public:
    Presence(Database& db, InOutMailer& mail) : db_(db), mail_(mail) {}

    // Throws DbError.
    PresenceSetup Load() const;
    // The stays of the search: present now (level 0) or overlapping the point, listed in the
    // order the statement gives. Throws UserFailure for a point that is no real time, DbError.
    std::vector<StayRow> Search(const SearchPoint& point, const QString& place, const Depts& depts) const;
    // "ID|Name" of every person of the departments, for new-record mode. Throws DbError.
    QStringList People(const Depts& depts) const;

    // The points of a stay from the in and out boxes: 0 minutes when out is empty; nullopt when a
    // given time is not one. Throws DbError.
    std::optional<long long> PointsFor(const QString& in, const QString& out) const;

    // The register of the maintenance frame. On a refusal of a changed in time, form.in gets the
    // loaded in time back.
    RegisterEnd Register(StayForm& form, bool mailMode, PresenceView& view);

    // Signs out the listed stays that are still open, each with the present time and the points
    // of its length (totals are not touched); with mails chosen each signed-out person gets the
    // OUT notice. A mail failure does not stop the run; a database failure does (the batch under
    // way is undone, those before stay signed out). Asks entry 28 (and 32 when mailMode), shows
    // the mail failures, then entry 12.
    MassExitResult MassExit(const std::vector<StayRow>& rows, bool mailMode, PresenceView& view);

private:
    void refuseOverlap(const QString& id, const QString& in, const QString& out, const QString& keep) const;

    Database& db_;
    InOutMailer& mail_;
};

// After a mass exit that ended before all its OUT mails were sent (the program was killed), lists
// each stay it closed whose mail was not sent in the daily log, once; the count. Throws DbError.
int LogUnsentMassExitMails(Database& db);

// A time box: "yyyy/MM/dd", "yyyy/MM/dd HH:mm" or "yyyy/MM/dd HH:mm:ss" by length and separators.
bool StayTimeFormOk(const QString& text);
// The canonical time of a box of that form; nullopt when it is no real date-time.
std::optional<QString> StayTime(const QString& text);

}  // namespace kp
