#pragma once
// The stay report: the stays whose IN day lies in a period, one line per stay with its minutes,
// points, hours in the configured time unit and absence minutes, narrowed by departments, closed
// stays and a member list file; and its CSV file. No screen: FormReport shows and forwards.
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "main/data/Catalogue.h"
#include "main/data/CsvImport.h"
#include "main/data/Outcome.h"

namespace kp {

// ---- Computations of one line ----

// Minutes per reported time unit by the DATA/TIMEUNIT text: "15M" 15, "30M" 30, anything else
// (including "R", an empty text and a missing row) 1, i.e. plain minutes.
int ReportTimeUnitOf(const std::optional<QString>& setting);
// The stay in the time unit: the minutes themselves for unit 1, otherwise whole units in hours
// (rounded down), without trailing zeros ("100", 30 gives "1.5"). Empty for empty minutes.
QString ReportUnitHours(const QString& minutes, int unit);

// ---- Member list file ----

struct IdListLine {
    int line = 0;  // from 1, counting empty lines too
    QString id;    // the text before the first ",", in the form IDs are stored in (StoredIdText)
};
// The IDs of a member list file's contents (CP932, UTF-8, or UTF-16 with a byte-order mark, in
// `as` when given), lines ended by CRLF, CR or LF; empty lines are skipped. Bytes that are no text,
// or that read two ways without `as`, give none.
std::vector<IdListLine> ParseIdList(const QByteArray& bytes, std::optional<kv::text::TextEncoding> as = std::nullopt);

struct IdListCheck {
    bool cancelled = false;    // the person did not choose how to read a file that reads two ways
    QStringList found;         // registered IDs in their stored form, in file order
    QList<int> missingLines;   // line numbers of the IDs that are not registered
    // "No.<n> " for each missing line, ten to a line, at most a screenful and then how many more;
    // empty when every ID is registered.
    QString missingText() const;
    // "No.<n> " for every missing line, for the daily log.
    QString missingLog() const;
};
// Reads the file and looks every ID up in the register (statement 39, letter case ignored).
// `building` picks the log line of a found ID. Throws UserFailure when the file cannot be
// read, DbError on a database failure. A file that reads two ways is read as `choose` says; it
// is refused (showing both readings) without `choose`, and gives nothing when cancelled
// (`cancelled` set).
IdListCheck CheckIdList(Database& db, const QString& path, bool building, const ReadingChoice& choose = {});

// ---- The report ----

struct ReportTable {
    QStringList headers;
    std::vector<QStringList> rows;
    void clear() { headers.clear(); rows.clear(); }
};

// Columns shown right-aligned: stay minutes, points, hours.
bool ReportColumnRightAligned(int column);
// Grid column widths in twips; memo columns 1,500.
int ReportColumnTwips(int column);

struct ReportRequest {
    ReportFields fields;                 // period texts and memo choices
    bool closedOnly = false;
    QStringList selectedDepts;           // codes chosen in the list; none chosen means all visible
    std::optional<QStringList> memberIds;  // set when a member list file is named
};

class StayReport {
public:
    // Reads DATA/TIMEUNIT and the departments the operator of the login code may see. Throws DbError.
    StayReport(Database& db, const QString& loginCode);
    StayReport(Database& db, int timeUnit, Depts visible)
        : db_(db), timeUnit_(timeUnit), visible_(std::move(visible)) {}

    int timeUnit() const { return timeUnit_; }
    const Depts& visibleDepts() const { return visible_; }

    // Called every so many lines with (done, total); false stops the build.
    using Progress = std::function<bool(qsizetype done, qsizetype total)>;
    // Empties the table and fills it with the report. On a failure (DbError, a period text that is
    // not a date) the lines added so far stay and the failure is thrown. A period day that is no
    // date, or a period whose first day is after its last, throws UserFailure before any statement.
    void build(const ReportRequest& request, ReportTable& table, const Progress& progress = {}) const;

private:
    Database& db_;
    int timeUnit_ = 1;
    Depts visible_;
};

// The table as the report's CSV file: CP932, CRLF, headers in "[...]", a field holding a comma or
// a double quote quoted. When a text has a character CP932 cannot hold, `confirm` is asked
// whether to write UTF-8 after a byte-order mark; a refusal writes nothing and names the people.
// The messages: entry 17 once the file is all on the disk, else what stopped it.
Outcome ExportReportCsv(const QString& path, const ReportTable& table,
                        const std::function<bool(const QString&)>& confirm);

}  // namespace kp
