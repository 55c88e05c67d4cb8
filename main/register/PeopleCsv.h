#pragma once
// The people register's CSV files, without a screen: the import of people from a file (run as
// main/data/CsvImport.h describes) and the export of the people the grid lists.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "main/data/Catalogue.h"
#include "main/data/CsvImport.h"
#include "main/register/PeopleRegister.h"

namespace kp {

class PeopleCsv {
public:
    static constexpr int kFields = PeopleRegister::kColumns;

    // `visible`: the departments the operator may see (VisibleDepartments). An operator who is
    // not the administrator imports only into those, and a replace never touches a person of
    // another department.
    PeopleCsv(Database& db, Depts visible) : db_(db), visible_(std::move(visible)) {}

    // One person per line, in the grid's column order. `skipFirst` passes the first record over
    // (a header line); `replace` replaces a person whose ID is registered, otherwise such a
    // record is passed over. A person is found by the ID alone (without the blanks around it),
    // ignoring letter case, and a record finds the records before it in the same file. A value
    // longer than the people screen's box is refused; the department is stored as its row
    // spells the code. The messages name the record and the field that failed. A file without
    // a record (empty, blank lines, or the header alone) stores nothing and says EmptyFileText.
    // A file that reads two ways is read as `choose` says (CsvImport.h).
    Outcome Import(const QString& path, bool skipFirst, bool replace, const Progress& progress = {},
                   const ReadingChoice& choose = {}) const;

    // Writes the header line ("[title]" each) and the rows, in CP932. `confirm` is asked MsgText
    // 19 when the file exists, and Utf8Question when a text has a character that CP932 cannot
    // hold (yes writes the file as UTF-8 after a byte-order mark, no writes nothing). The file is
    // replaced only when every line could be written.
    static Outcome Export(const QString& path, const QStringList& titles, const std::vector<QStringList>& rows,
                          const std::function<bool(const QString&)>& confirm);
    // The question that offers UTF-8, naming the people (ID, name, the first such character) whose
    // texts CP932 cannot hold; empty when it holds them all.
    static QString Utf8Question(const QString& header, const std::vector<QStringList>& rows);

    // The message of an import whose file holds no person.
    static QString EmptyFileText();

private:
    Database& db_;
    Depts visible_;
};

}  // namespace kp
