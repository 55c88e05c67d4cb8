#pragma once
// What becomes of the keys pressed while a pass is under way. A scanner is a keyboard: it types
// the next person's code as a burst of keys a few milliseconds apart, ended by Return, into
// whatever has the keyboard. While a question of the pass is up (a dialog or a message box),
// such a burst is no answer: its keys are kept from the question and the code waits for the
// next pass. Keys further apart were typed by the person asked and reach the question a moment
// late. Keys at the station itself during a pass (a window that closes itself takes no
// keyboard) are the next code too. No widgets here: the station feeds it key kinds and times.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>

namespace kp {

class KeyGate {
public:
    // Longest pause between two keys of one scanned code, and the fewest characters before its
    // Return. A person types keys at least about 80 ms apart.
    static constexpr qint64 kBurstGapMs = 30;
    static constexpr int kBurstLeast = 2;

    enum class Kind {
        Character,  // a key that types text (no Ctrl or Alt)
        Return,     // Return or Enter
        Erase,      // Backspace
        Modifier,   // Shift and the like: part of whatever it comes with
        Other,      // Tab, Esc, arrows, shortcuts
    };
    // What becomes of the key just pressed.
    enum class Now { Deliver, Keep, Swallow };
    // What becomes of the keys kept before it, done first: given to their receivers as typed,
    // or dropped (they were part of a code, now taken).
    enum class Kept { Nothing, Replay, Drop };
    struct Verdict {
        Kept kept = Kept::Nothing;
        Now now = Now::Deliver;
        bool queued = false;  // a code was added to codes()
    };

    // A key pressed at `ms` (any steady clock in milliseconds). `asked`: a question of the pass
    // has the keyboard; otherwise the key was pressed at the station.
    Verdict press(Kind kind, const QString& text, qint64 ms, bool asked);
    // The keys kept have waited until `ms`: once a burst's gap has passed they were typed by
    // hand (Replay); once the question has gone they belong to the station (Drop, taken into
    // the code being typed). Nothing while none are kept or they may still be a burst.
    Kept expire(qint64 ms, bool asked);

    bool keeping() const { return !kept_.isEmpty() || keptOthers_; }
    // The codes taken so far, oldest first; taking empties the list.
    QStringList takeCodes();
    // What was typed at the station after the last code and not yet ended by Return.
    QString takeTyping();

private:
    void toStation();

    QString kept_;            // characters kept from the question
    bool keptOthers_ = false; // modifiers kept with them
    qint64 last_ = 0;         // when the last kept character came
    QString typing_;          // typed at the station since the last Return
    QStringList codes_;
};

}  // namespace kp
