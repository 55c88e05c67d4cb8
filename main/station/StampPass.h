#pragma once
// One pass of the station: a typed or scanned code, or a card identifier, becomes an entry, an
// exit, a step-out or a return (or nothing, when the person's last stamp is too recent).
// The pass works on plain interfaces: the screen shows, the prompts ask, the player sounds and
// the mailer sends; tests replace each with a fake.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

#include "main/data/InOutMailer.h"
#include "main/data/Value.h"
#include "main/station/StationSettings.h"

namespace kp {

class Database;
class SoundPlayer;
class Transaction;

// What the pass shows on the station screen.
class StationView {
public:
    virtual ~StationView() = default;
    virtual QString inputText() const = 0;                      // Text1
    virtual void setInputText(const QString& text) = 0;
    virtual bool wholeCode() const = 0;                         // Check2 ticked
    virtual void setWholeCode(bool ticked) = 0;
    virtual void setRecordEnabled(bool enabled) = 0;            // Command2
    virtual void setNameLine(const QString& text) = 0;          // Label1
    virtual void setGreeting(const QString& text) = 0;          // Label6
    virtual void setUnregistered(const QString& text) = 0;      // Label3
    virtual void setPanelColour(const std::optional<QColor>& colour) = 0;  // none: unchanged
    virtual void setFullLook(bool full) = 0;                    // the notice box's two looks
    // The person's latest stay changed; `present` is the present count after it (none when it
    // could not be read).
    virtual void refreshHistory(const QString& personCode, std::optional<long long> present) = 0;
    // The present count read again when no stay changed (none: it could not be read).
    virtual void showPresentCount(std::optional<long long> present) = 0;
    virtual void showMessage(const QString& text) = 0;          // a box with an OK button
};

// The questions of a pass. Each returns its answer; false or nullopt when the person cancelled.
class StationPrompts {
public:
    virtual ~StationPrompts() = default;
    virtual bool CheckMsg(const QString& code) = 0;               // a waiting message for the person
    virtual std::optional<Value> SelectTarget() = 0;              // the purpose of an entry
    virtual std::optional<QString> SelectCMethod() = 0;           // "001" leave for good, else step out
    virtual void ShowFull() = 0;                      // the room-full window
};

// How a pass ended, as the read loop needs it.
enum class PassEnd {
    Normal,     // recorded, decided nothing, found no person, or had no code
    Abandoned,  // a dialog was cancelled or the entry was refused
    Failed,     // the notice mail or anything else failed (already reported)
};

struct PassResult {
    PassEnd end = PassEnd::Normal;
    QString decision;  // "I", "O", "CI", "CO" or empty
    bool refused = false;
    bool unregistered = false;
};

// Seconds from one wall-clock time to another.
long long WallSeconds(const QDateTime& from, const QDateTime& to);
// The name line: title before the name when bora is LabelText entry 184, else after it.
QString NameLine(const QString& name, const QString& title, const QString& bora);

class StampPass {
public:
    StampPass(Database& db, const StationSettings& settings, StationView& view, StationPrompts& prompts,
              SoundPlayer& sound, InOutMailer& mail)
        : db_(db), s_(settings), view_(view), prompts_(prompts), sound_(sound), mail_(mail) {}

    // The typed pass for the text of the input field (Command2, Enter).
    PassResult Typed();
    // The card pass for a reader result "IDM:" followed by the identifier, used whole.
    PassResult Card(const QString& readerResult);

    // The present count (statement 35); nullopt when it cannot be read.
    static std::optional<long long> GetNumberOfRooms(Database& db);

private:
    struct Person {
        QString code;
        QString nameLine;
    };
    // Kept: nothing recorded, what is stored stands (and the panel may say why).
    enum class Step { Done, Kept, Abandoned, Refused, MailFailed };
    // What a decision reads: the person's latest stay, whenever it begins, and (when the station
    // records absences) the absence of that stay while it is open.
    struct Latest {
        bool found = false;
        Value stay, in, out;  // the stay's person ID as stored, its entry and exit
        bool away = false;    // an absence was read
        Value leaveIn, leaveOut;
        bool operator==(const Latest&) const = default;
    };
    enum class Plan { Entry, Exit, Ask, StepOut, ComeBack, TooSoon };
    struct Decision {
        Plan plan;
        Value since;  // the latest recorded time, from which the interval runs
    };

    PassResult run(const QString& code, bool card);
    Step decideAndRecord(const Person& p, bool card, QString& decision);
    Latest readLatest(const QString& code);
    Decision decide(const Latest& latest, const QDateTime& now) const;
    bool oldEnough(const Value& stamp, const QDateTime& now) const;
    Step tooSoon(const Person& p, const Value& latest, const QDateTime& now);
    // Nothing recorded: the person has a stay without an exit (begun at `at`) beside the one the
    // pass decided from.
    Step openStayHeld(const Person& p, const QString& at);
    // Nothing recorded: what is stored changed while the pass waited (another station's pass).
    Step storedMeanwhile(const Person& p, const Latest& stored);
    bool refusedFull(bool card);
    void showFull(bool card);
    // Each records at `now`, the pass's one reading of the clock, in the transaction `tx` that
    // decided it, and commits it.
    Step entry(const Person& p, Transaction& tx, const Value& target, const QDateTime& now);
    Step exit(const Person& p, Transaction& tx, const Value& inDate, const QDateTime& now);
    Step stepOut(const Person& p, Transaction& tx, const Value& inDate, const QDateTime& now);
    Step comeBack(const Person& p, Transaction& tx, const Value& inDate, const Value& leaveInDate,
                  const QDateTime& now);
    bool mailed(const QString& code, const QString& direction, const Value& stay, const Value& points,
                const QDateTime& at);
    void readyForNext();
    // Both return the present count they read.
    std::optional<long long> endTyped();
    std::optional<long long> endCard();
    void abandon(bool card);

    bool committed_ = false;  // the pass's change is stored
    Database& db_;
    const StationSettings& s_;
    StationView& view_;
    StationPrompts& prompts_;
    SoundPlayer& sound_;
    InOutMailer& mail_;
};

}  // namespace kp
