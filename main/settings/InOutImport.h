#pragma once
// The import of finished or open stays from a CSV file, without a screen.
//
// One record per line: person ID, start, end (empty for a stay still open), visit-purpose code.
// A short line leaves the missing fields empty, a longer one is refused. The whole file is read
// and checked first; one bad record changes nothing, and its message names its line. Then the
// stays are stored and the totals adjusted in journalled steps (main/data/ImportJournal.h): a
// pass at the door waits for one step at most, and a failure on the way undoes every step.
#include <QDateTime>
#include <QString>
#include <optional>

#include "main/data/CsvImport.h"
#include "main/data/Database.h"
#include "main/data/ImportJournal.h"

namespace kp {

class InOutImport {
public:
    explicit InOutImport(Database& db, StepLimits steps = {}) : db_(db), steps_(steps) {}

    // `skipFirst` passes the first line over (a header); `replace` replaces a stay of the same
    // person and start, otherwise such a record is passed over. The stay's points are those of
    // CalcStamp; the person's total changes by the new points minus those of a replaced stay.
    // `stop`, asked between steps, ends the import with its steps undone (StoppedText()).
    // A file that reads two ways is read as `choose` says (CsvImport.h).
    Outcome Import(const QString& path, bool skipFirst, bool replace, const Progress& progress = {},
                   const std::function<bool()>& stop = {}, const ReadingChoice& choose = {}) const;
    // The message of an import stopped on request.
    static QString StoppedText();

    // A start or end as a file gives it, read by the strict normaliser (ParseDateTimeText), as a
    // wall-clock time; nullopt for anything that is not a real date-time.
    static std::optional<QDateTime> ReadTime(const QString& text);

private:
    struct Stay;
    // Refuses a stay that overlaps another stay of the person while either is open.
    void refuseOverlap(const Stay& st) const;
    // Refuses a file with two stays of one person that overlap (finished, or beginning at one
    // moment), naming both lines.
    static void refuseOverlapsInFile(const std::vector<Stay>& stays);
    void store(const std::vector<Stay>& stays, bool replace, const QString& place,
               const std::function<void(size_t)>& stored, const std::function<bool()>& stop) const;

    Database& db_;
    StepLimits steps_;
};

}  // namespace kp
