#pragma once
// The program folder and database of a benchmark: KELVARA_BENCH_DIR=<folder> keeps them there,
// otherwise a temporary folder lives as long as the benchmark. The clock is the benchmark's own.
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/data/Schema.h"

namespace kpbench {

inline QString BenchFolder() {
    static std::unique_ptr<QTemporaryDir> temporary;
    QString folder = qEnvironmentVariable("KELVARA_BENCH_DIR");
    if (folder.isEmpty()) {
        if (!temporary) temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    }
    return folder;
}

// Opens the database file as the program's connection, with the program folder and clock set.
inline kp::Database& OpenBenchDatabase(const QString& folder, const QString& file,
                                       std::function<QDateTime()> clock) {
    kp::SetProgramFolder(folder);
    kp::SetClock(std::move(clock));
    return kp::OpenDbConnection(file);
}

// A new installed database with the tables the program makes at start-up.
inline void CreateBenchTables(kp::Database& db) {
    kp::CreateInstalledTables(db);
    kp::InsertInitialRows(db, QStringLiteral("ADMIN"));
    db.execute(kp::GetSQL(kp::StmtCreateLeave));
    db.execute(kp::GetSQL(kp::StmtCreateMsgTable));
}

}  // namespace kpbench
