#pragma once
// A fresh program folder with an installed database, for tests of the main program.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "platform/text/cp932.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/shell/CmdExec.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Screens.h"
#include "main/data/Schema.h"
#include "main/data/RawSql.h"

namespace kptest {

// The daily log of the clock's day, as text: where the technical side of a failure goes.
inline QString TodaysLog() {
    QFile f(QDir(kp::ProgramFolder()).filePath(QStringLiteral("kelvara") + kp::Now().toString(QStringLiteral("yyyyMMdd")) +
                                               QStringLiteral(".log")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return kv::text::fromCp932(f.readAll());
}

// Forgets everything a test may have left in the program's state: connection, session, texts,
// the outside component and the busy check.
inline void ResetProgramState() {
    kp::CloseDbConnection();
    kp::EndSession();
    kp::LoadedTexts() = {};
    kp::CmdExecObject().reset();
    kp::SetBusyCheck({});
}

// A program folder (with Label.ini from the source tree) and a database of the fixture's own
// with every pre-existing row and the tables made at start-up, the texts loaded and a fixed
// clock: enough for a rules class, which takes its Database&. Nothing else of the program's
// state is set, so a rule that still reads the program's connection fails here.
class DatabaseFixture : public ::testing::Test {
protected:
    static constexpr const char* kAdmin = "ADMIN";

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kp::SetProgramFolder(dir.path());
        QDir(dir.path()).mkpath("data");
        QDir(dir.path()).mkpath("sound");
        QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"), dir.filePath("Label.ini"));
        kp::Database& d = openDatabase(dir.filePath("data/kelvara.db"));
        kp::CreateInstalledTables(d);
        kp::InsertInitialRows(d, kAdmin);
        d.execute(kp::GetSQL(kp::StmtCreateLeave));
        d.execute(kp::GetSQL(kp::StmtCreateMsgTable));
        kp::EnsureIndexes(d);
        kp::LoadLabelIni();
        setNow(QDateTime(QDate(2026, 4, 1), QTime(9, 0, 0)));
        kp::SetClock([this] { return now; });
    }

    void TearDown() override {
        kp::SetClock({});
        kp::LoadedTexts() = {};
        own_.close();
        kp::SetProgramFolder({});
    }

    // Opens the fixture's database.
    virtual kp::Database& openDatabase(const QString& file) {
        own_.open(file);
        return own_;
    }
    virtual kp::Database& db() { return own_; }

    // Writes a file of the given bytes into the program folder; its path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    void setNow(const QDateTime& t) { now = t; }
    void advance(qint64 seconds) { now = now.addSecs(seconds); }
    // Sets value1 of a settings pair, inserting the row when it is missing.
    void setSetting(const QString& k1, const QString& k2, const QString& v) {
        if (kp::RawSql(db()).execute("UPDATE Ini SET value1 = ? WHERE KEY1 = ? AND KEY2 = ?", {v, k1, k2}) == 0)
            kp::RawSql(db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES (?, ?, ?, '')", {k1, k2, v});
    }

    QTemporaryDir dir;
    QDateTime now;

private:
    kp::Database own_;
};

// The same with the database as the program's connection, for screens: they read the
// connection, the session and the texts, open message boxes (recorded here) and may set the
// outside component and the busy check, all of which are forgotten afterwards.
class ProgramFixture : public DatabaseFixture {
protected:
    void SetUp() override {
        DatabaseFixture::SetUp();
        kp::SetMsgBoxHandler([this](const QString& text, kp::MsgButtons) {
            messages << text;
            return answer;
        });
    }

    void TearDown() override {
        kp::SetMsgBoxHandler({});
        kptest::ResetProgramState();
        DatabaseFixture::TearDown();
    }

    kp::Database& openDatabase(const QString& file) override {
        kptest::ResetProgramState();
        return kp::OpenDbConnection(file);
    }
    kp::Database& db() override { return kp::Db(); }

    QStringList messages;                 // texts of the message boxes shown
    int answer = QMessageBox::Ok;         // what the next message box answers
};

}  // namespace kptest
