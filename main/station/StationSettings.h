#pragma once
// The station's settings, read once when its screen loads through the settings table, with the
// table's fallback when a value is missing, empty, not a number or outside its declared range
// (each one logged), so that no later pass can fail on one.
#include <QColor>
#include <QString>
#include <optional>

#include "main/data/Database.h"
#include "main/data/Settings.h"

namespace kp {

struct StationSettings {
    // SYSTEM/INTERVAL, HISTORY, FONTSIZE, MAXNUM: their declared fallbacks until read
    double interval = FallbackNumber(setting::Interval);      // minutes before the same person is recorded again
    int historyDays = int(FallbackNumber(setting::History));  // days of history in the grid
    bool mailMode = false;        // INFORMATION/MAIL "1"
    std::optional<bool> readButton;  // SYSTEM/INPUTMODE "Felica": the read button enabled
    QString inSoundPath;          // absolute paths below sound/
    QString outSoundPath;
    QString noticeText;           // INFORMATION/MESSAGE
    bool autoRead = false;        // SYSTEM/AUTO reads as 1: start reading at the first paint
    QString name1, name2;
    std::optional<QColor> colour0, colour1, colour2;  // absent: the panel keeps its colour
    bool digitWhole = false;      // SYSTEM/DIGITCHK "1": the check-digit box starts ticked
    double fontSize = FallbackNumber(setting::FontSize);      // points of the greeting line
    long maxRooms = long(FallbackNumber(setting::MaxNum));    // capacity, 0 = no limit
    QString fullText;             // SYSTEM/MAXMSG with "|" as line breaks ("\r\n")
    bool refused = false;         // SYSTEM/REFUSED "1"
    bool leaving = false;         // SYSTEM/LEAVING "1"
    bool anotherWindows = false;  // SYSTEM/ANOTHERWINDOWS "1", off when SYSTEM/WAITSEC is 0
    QString msgIn, msgOut, msgCIn, msgCOut;
    QString targetStyle;

    // The settings of the rows of statement 8, in their order (a later row of a pair wins).
    // With `log`, writes the screen's log lines and one line for each value that fell back.
    static StationSettings FromRows(const Rows& rows, bool log = true);
    // Statement 8 on the connection. A failure is logged and keeps `last` (the settings read
    // before; every value at its default when there are none); `failure` then gets the reason
    // shown to the person at the station.
    static StationSettings Load(Database& db, bool log, const StationSettings& last, QString* failure);
    static StationSettings Load(Database& db, bool log = true);

    // True when the room counts as full for this count (a capacity of 0 never is).
    bool isFull(std::optional<long long> present) const {
        return maxRooms != 0 && present && *present >= maxRooms;
    }
};

}  // namespace kp
