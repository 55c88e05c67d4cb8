#pragma once
// The run of a CSV import (people, stays): the whole file is read and checked before the
// database is touched, so a file with one bad record changes nothing. Then every change is made
// in one short transaction, or by the import itself in journalled steps (main/data/ImportJournal.h)
// when a long file would hold the write lock too long for the station.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "main/data/Database.h"
#include "main/data/Outcome.h"
#include "platform/csv/csvfile.h"

namespace kp {

// How far a long piece of work has got: `done` of `total` (any unit).
using Progress = std::function<void(qint64 done, qint64 total)>;

// Which encoding a file that reads two ways is in (kv::text::readText), as the person chose from
// both readings of its first differing line; nullopt when they cancelled.
using ReadingChoice = std::function<std::optional<kv::text::TextEncoding>(const kv::text::Ambiguity&)>;

// A record that fails its checks, with the text that names it. Thrown while a file is checked.
struct ImportRefusal {
    QString text;
};

// Opens the file at `path` and runs `check`, which reads and checks the whole file and gives the
// changes it makes, then makes them in one writing transaction. No path: nothing happens. The
// message: MsgText 5 when there is no file, MsgText 30 naming the file and the reason when it
// cannot be read (kv::file::ReadWhole: a folder, a device, a named pipe, over
// kv::file::kImportLimit), MsgText 30 naming the line of the first byte
// that is no text (the file is refused whole), the refusal's text, MsgText 30 with a
// failure's text, or MsgText 24 when every change is made. A file that reads two ways is read as
// `choose` says, and nothing happens when it is cancelled; without `choose` it is refused,
// showing both readings.
Outcome StoreImport(Database& db, const QString& path,
                    const std::function<std::vector<Statement>(kv::csv::Reader&)>& check,
                    const ReadingChoice& choose = {});
// The same for an import whose checks read the tables: `read` reads and checks the file alone,
// then `decide` looks up what it needs and gives the changes inside the one writing transaction
// that makes them, so no other instance can write between its look-ups and its changes.
Outcome StoreImport(Database& db, const QString& path, const std::function<void(kv::csv::Reader&)>& read,
                    const std::function<std::vector<Statement>()>& decide, const ReadingChoice& choose = {});
// The same run, where `check` gives the work that makes the changes (in steps of its own).
Outcome StoreImportWith(const QString& path,
                        const std::function<std::function<void()>(kv::csv::Reader&)>& check,
                        const ReadingChoice& choose = {});
// What a person is told of a file that reads two ways where they were not asked.
QString AmbiguousImportText(const kv::text::Ambiguity& ambiguity);

}  // namespace kp
