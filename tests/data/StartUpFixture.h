#pragma once
// A program folder with an installed database, for the tests of the program's start.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/Database.h"
#include "main/data/RawSql.h"
#include "main/data/Schema.h"
#include "main/shell/FormParent.h"
#include "main/shell/MainModule.h"
#include "main/shell/MsgBox.h"
#include "platform/text/cp932.h"
#include "tests/support/Fixture.h"
#include "tests/support/TestTime.h"

inline int modeOf(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// A program folder with an installed database (without the tables made at start-up) and its own
// ODBC configuration, so no test writes the machine's data sources.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.filePath("prog");
        QDir().mkpath(folder + "/data");
        QFile::copy(KELVARA_SOURCE_DIR "/data/Label.ini", folder + "/Label.ini");
        QFile::copy("/etc/odbcinst.ini", dir.filePath("odbcinst.ini"));
        savedOdbcIni = qgetenv("ODBCINI");
        qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
        qputenv("ODBCINI", dir.filePath("user-odbc.ini").toLocal8Bit());
        kp::SetProgramFolder(folder);
        kp::SetClock([] { return QDateTime(QDate(2026, 4, 1), QTime(8, 0, 0)); });
        kp::SetMsgBoxHandler([this](const QString& t, kp::MsgButtons) { messages << t; return QMessageBox::Ok; });
        {
            kp::Database db;
            db.open(folder + "/data/kelvara.db");
            kp::CreateInstalledTables(db);
            kp::InsertInitialRows(db, "ADMIN");
            // As an older version installed it: the start makes the others.
            for (const char* t : {"leave", "MsgTable", "import_journal"})
                kp::RawSql(db).execute(QString("DROP TABLE ") + t);
        }
    }
    void TearDown() override {
        delete kp::MainWindow();
        kptest::ResetProgramState();
        kp::SetMsgBoxHandler({});
        kp::SetClock({});
        kp::SetProgramFolder({});
        qunsetenv("ODBCSYSINI");
        // Without it unixODBC writes the user file in the password database's home.
        if (savedOdbcIni.isEmpty()) qunsetenv("ODBCINI");
        else qputenv("ODBCINI", savedOdbcIni);
    }
    QByteArray savedOdbcIni;
    QStringList logLines() {
        QFile f(folder + "/kelvara20260401.log");
        if (!f.open(QIODevice::ReadOnly)) return {};
        QString t = kv::text::fromCp932(f.readAll());
        t.chop(2);
        return t.split("\r\n");
    }
    int restart(const QStringList& args) {
        delete kp::MainWindow();
        kptest::ResetProgramState();
        return kp::Main(args);
    }
    // A start that a file stops at once, before any window: what it said.
    QStringList refusedStart() {
        messages.clear();
        QElapsedTimer timer;
        timer.start();
        EXPECT_NE(restart({"KelvaraPlus"}), 0);
        EXPECT_LT(timer.elapsed(), testsupport::waitMs(1000));
        EXPECT_EQ(kp::MainWindow(), nullptr);
        return messages;
    }

    QTemporaryDir dir;
    QString folder;
    QStringList messages;
};

