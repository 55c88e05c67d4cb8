#pragma once
// A table written as a CSV file for the user (the people export, the stay report): CP932, or
// UTF-8 after a byte-order mark when a text has a character CP932 cannot hold and the user
// agrees. The file is written whole: it is all on the disk under its name, or the user is told
// and the name keeps what it held.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "main/data/Outcome.h"
#include "platform/csv/csvfile.h"

namespace kp {

// Each row with a character CP932 cannot hold, as "<id> <name>「<character>」", the header
// first ("1行目（見出し）「…」") when it has one; empty when the whole table can be written in CP932.
QStringList RowsWithoutCp932(const QString& header, const std::vector<QStringList>& rows, int idColumn, int nameColumn);
// The question asked before such a table is written in UTF-8, a box's worth of `named`.
QString Utf8Question(const QStringList& named);
// What the user is told when they keep CP932 for such a table: nothing is written, and why.
QString Utf8RefusedText(const QStringList& named);

// The reason shown when a file the user chose cannot be written: its name, and on a full disk
// the folder where space must be made.
QString FileWriteReason(const QString& path, bool diskFull);

// Writes the header line and the rows; throws UserFailure (FileWriteReason, the writer's
// technical text) when the file is not all on the disk. `what` names the export in the log.
void WriteCsvExport(const QString& path, const QStringList& titles, const std::vector<QStringList>& rows,
                    kv::csv::Writer::Encoding encoding, const QString& what);

// The export as the user asked for it: when a row has a character CP932 cannot hold, `confirm`
// is asked Utf8Question and a yes writes UTF-8; then the file is written. The messages: entry 17
// once the file is all on the disk, else what stopped it. A refusal writes nothing and adds no
// message; `refused`, when given, then names the rows (RowsWithoutCp932).
Outcome ExportCsv(const QString& path, const QStringList& titles, const std::vector<QStringList>& rows, int idColumn,
                  int nameColumn, const QString& what, const std::function<bool(const QString&)>& confirm,
                  QStringList* refused = nullptr);

}  // namespace kp
