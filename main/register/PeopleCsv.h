#pragma once
// The people register's CSV files, without a screen: the import of people from a file and the
// export of the people the grid lists.
//
// An import reads and checks the whole file before it touches the database, then stores every
// record in one short transaction: a file with one bad record changes nothing. Nothing here runs
// window events, so the caller may show progress only while the file is read and checked.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "main/data/Catalogue.h"
#include "platform/csv/csvfile.h"
#include "main/register/PeopleRegister.h"

namespace kp {

// How far a long piece of work has got: `done` of `total` (any unit).
using Progress = std::function<void(qint64 done, qint64 total)>;

// A record that fails its checks, with the text that names it. Thrown while a file is checked.
struct ImportRefusal {
    QString text;
};

// Opens the file at `path` and runs `check`, which reads and checks the whole file and gives the
// changes it makes, then makes them in one transaction. No path: nothing happens. The message:
// MsgText 5 when the file cannot be opened, the refusal's text, MsgText 30 with a failure's text,
// or MsgText 24 when every change is made.
Outcome StoreImport(Database& db, const QString& path,
                    const std::function<std::vector<Statement>(kv::csv::Reader&)>& check);

// Runs many look-ups of an import's check under one read lock (a snapshot that never blocks
// the station's writes), rather than taking the lock for each.
std::vector<Rows> LookUpTogether(Database& db, const std::vector<Statement>& lookups);

class PeopleCsv {
public:
    static constexpr int kFields = PeopleRegister::kColumns;

    // `visible`: the departments the operator may see (VisibleDepartments). An operator who is
    // not the administrator imports only into those, and a replace never touches a person of
    // another department.
    PeopleCsv(Database& db, Depts visible) : db_(db), visible_(std::move(visible)) {}

    // One person per line, in the grid's column order. `skipFirst` passes the first record over
    // (a header line); `replace` replaces a person whose ID is registered, otherwise such a
    // record is passed over. A person is found by the ID alone, ignoring letter case, and a
    // record finds the records before it in the same file. The messages name the record and
    // the field that failed.
    Outcome Import(const QString& path, bool skipFirst, bool replace, const Progress& progress = {}) const;

    // Writes the header line ("[title]" each) and the rows. `confirm` is asked MsgText 19 when
    // the file exists. The file is replaced only when every line could be written.
    static Outcome Export(const QString& path, const QStringList& titles, const std::vector<QStringList>& rows,
                          const std::function<bool(const QString&)>& confirm);

private:
    Database& db_;
    Depts visible_;
};

}  // namespace kp
