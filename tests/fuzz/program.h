#pragma once
// Shared by the fuzz targets of the main program: a program folder with the installed database,
// the text tables and a fixed clock, set up once per process; and, for the import targets, a
// register of departments and people that each input starts from.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/Database.h"
#include "main/data/Schema.h"
#include "main/data/TextTables.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/TableDump.h"
#include "main/data/RawSql.h"

namespace kfuzz {

inline QTemporaryDir& ProgramFolder() {
    static QTemporaryDir dir;
    return dir;
}

inline void OpenProgram(char** argv) {
    static int appArgc = 1;
    static QCoreApplication app(appArgc, argv);
    const QString folder = ProgramFolder().path();
    kp::SetProgramFolder(folder);
    QDir(folder).mkpath(QStringLiteral("data"));
    QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"), QDir(folder).filePath("Label.ini"));
    kp::LoadLabelIni();
    kp::OpenDbConnection(QDir(folder).filePath(QStringLiteral("data/kelvara.db")));
    kp::CreateInstalledTables(kp::Db());
    kp::InsertInitialRows(kp::Db(), QStringLiteral("ADMIN"));
    kp::Db().execute(kp::GetSQL(kp::StmtCreateLeave));
    kp::Db().execute(kp::GetSQL(kp::StmtCreateMsgTable));
    kp::EnsureIndexes(kp::Db());
    kp::SetClock([] { return QDateTime(QDate(2026, 4, 1), QTime(9, 0, 0)); });
    // Closed before Qt's own list of connections goes at exit.
    std::atexit([] { kp::CloseDbConnection(); });
}

// Departments D01..D03 and people in D01, D02 and none, with stay points 10, 0 and 0; a copy of
// both tables that Restore() puts back.
inline void AddRegister() {
    for (auto [code, name] : {std::pair{"D01", "Sales"}, {"D02", "Lab"}, {"D03", "Office"}})
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', ?, ?, '')",
                         {QString(code), QString(name)});
    for (auto [id, name, dept, stamp] : {std::tuple{"A001", "Alice Abe", "D01", 10}, {"B002", "Bob Brown", "D02", 0},
                                         {"C003", "Carol Cho", nullptr, 0}})
        kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Dept, Sex, MailSend, stamp) VALUES (?, ?, ?, ?, ?, ?)",
                         {QString(id), QString(name), dept ? QVariant(QString(dept)) : QVariant(), kp::LabelText(21),
                          kp::LabelText(183), stamp});
    kp::RawSql(kp::Db()).execute("CREATE TABLE seed_personal AS SELECT * FROM personal");
    kp::RawSql(kp::Db()).execute("CREATE TABLE seed_inout AS SELECT * FROM inout");
}

inline void Restore() {
    kp::RawSql(kp::Db()).execute("DELETE FROM personal");
    kp::RawSql(kp::Db()).execute("INSERT INTO personal SELECT * FROM seed_personal");
    kp::RawSql(kp::Db()).execute("DELETE FROM inout");
    kp::RawSql(kp::Db()).execute("INSERT INTO inout SELECT * FROM seed_inout");
}

inline QString DumpRegister() { return kptest::DumpTables({"personal", "inout"}); }

// Writes an input to the file an import reads.
inline QString WriteInput(const QByteArray& bytes, const char* name) {
    const QString path = ProgramFolder().filePath(QString::fromLatin1(name));
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
    return path;
}

}  // namespace kfuzz
