// The uninstallation's own records taken only whole: a record or its kept copy cut short anywhere
// is refused by name and left as it is, and no line of a record removes a folder with what is in it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "RunFixture.h"

using namespace kv::setup;
using kvtest::FakeRestarter;
using kvtest::FakeView;

namespace {

// Where a cut falls: at each line end, just before each line end, and in the middle of each line.
QList<qsizetype> CutsOf(const QByteArray& whole) {
    QList<qsizetype> cuts{0};
    qsizetype start = 0;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (whole[i] != '\n') continue;
        cuts << (start + i) / 2 << i - 1 << i;
        if (i + 1 < whole.size()) cuts << i + 1;
        start = i + 1;
    }
    cuts.removeIf([&](qsizetype c) { return c < 0 || c >= whole.size(); });
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// The record as an installer before the end line wrote it: without "RecordEnd=" and the last section.
QByteArray EarlierForm(QByteArray record) {
    const qsizetype key = record.indexOf(QByteArray(kRecordFormatKey) + '=');
    record.remove(key, record.indexOf('\n', key) + 1 - key);
    record.truncate(record.indexOf(QByteArray("[") + kRecordEndSection + ']'));
    return record;
}

}  // namespace

class RecordsTest : public kvtest::RunTest {
protected:
    // The uninstallation started by the record: start's error, or empty after a whole run.
    QString uninstall(RunOutcome* outcome = nullptr) {
        auto u = std::make_unique<Session>(QStringList{record()}, pkg + "setup");
        u->ctx->ui = &ui;
        const bool started = u->start();
        view = FakeView{};
        runs = std::make_unique<Runs>(*u, view, restarter);
        const RunOutcome o = runs->uninstall();
        if (outcome) *outcome = o;
        return started ? QString() : u->error;
    }
    FakeView view;
    FakeRestarter restarter;
    std::unique_ptr<Runs> runs;
};

// A record, or the copy the uninstallation keeps when the record is gone, cut at every line end,
// just before it and inside every line: the start is refused naming that file and why, and
// nothing changes anywhere (the user's file in the installation folder, the launchers, the record
// itself). The same holds for a record of the earlier form, which is taken whole only as written.
TEST_F(RecordsTest, ARecordOrItsCopyCutAnywhereIsRefusedByNameAndKept) {
    installFixture();
    writeFile(app() + "mine.txt", "the user's own file");
    const QByteArray whole = readFile(record());
    ASSERT_TRUE(whole.endsWith(QByteArray("[") + kRecordEndSection + "]\r\n" + kRecordEndKey + "=1\r\n")) << whole.right(60).constData();
    const QString kept = KeptRecordFile(folders, record());
    const QString cut = QString::fromUtf8("を読み込めません: ") + RecordCutText();
    for (const QByteArray& form : {whole, EarlierForm(whole)}) {
        for (const bool byCopy : {false, true}) {
            const QString file = byCopy ? kept : record();
            SCOPED_TRACE(std::string(form == whole ? "this form" : "the earlier form") + (byCopy ? ", the kept copy" : ", the record"));
            for (const qsizetype at : CutsOf(form)) {
                if (byCopy) QFile::remove(record());
                writeFile(file, form.left(at));
                QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
                const auto before = kvtest::snapshot(root);
                RunOutcome outcome = RunOutcome::Finished;
                const QString error = uninstall(&outcome);
                // Cut inside a character, the bytes that are no text are named first.
                EXPECT_TRUE(error.contains(QString::fromUtf8("ファイル「") + file + QString::fromUtf8("」") + cut) ||
                            (error.contains(QString::fromUtf8("ファイル「") + file + QString::fromUtf8("」の")) &&
                             error.contains(QString::fromUtf8("行目に文字として読めないバイトがあります"))))
                    << "cut at " << at << ": " << qPrintable(error);
                EXPECT_NE(outcome, RunOutcome::Finished);
                EXPECT_EQ(kvtest::changes(before, kvtest::snapshot(root)), "") << "cut at " << at;
                if (HasFailure()) return;
            }
            // Whole, it is taken.
            writeFile(file, form);
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            auto u = std::make_unique<Session>(QStringList{record()}, pkg + "setup");
            EXPECT_TRUE(u->start()) << qPrintable(u->error);
            QFile::remove(kept);
            writeFile(record(), whole);
        }
    }
    // Installing over a record cut short would lose what it names: refused, naming it.
    writeFile(record(), whole.left(whole.size() / 2));
    auto s = session();
    EXPECT_TRUE(s->folderProblem(app()).contains(record() + QString::fromUtf8("」") + cut)) << qPrintable(s->folderProblem(app()));
}

// A copy kept by an uninstallation that is no file of the installer's (a named pipe, one too
// large) is named with the reason when the record is gone, and left as it is; while the record is
// there the run stops before it removes anything.
TEST_F(RecordsTest, AKeptCopyThatCannotBeReadIsNamedWithTheReason) {
    installFixture();
    const QString kept = KeptRecordFile(folders, record());
    const QByteArray whole = readFile(record());
    const struct { const char* what; std::function<void()> plant; const char* reason; } cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(kept).constData(), 0600), 0); }, "ファイルではなく名前付きパイプです"},
        {"too large",
         [&] {
             writeFile(kept, whole);
             QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner);
             QFile(kept).resize(9 * kv::file::kMiB);
         },
         "ファイルが大きすぎます"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        for (const bool recordThere : {true, false}) {
            if (!recordThere) QFile::rename(record(), path("record.saved"));
            const auto before = kvtest::snapshot(root);
            ui.shown.clear();
            RunOutcome outcome = RunOutcome::Finished;
            const QString error = uninstall(&outcome);
            const QString said = recordThere && !ui.shown.isEmpty() ? ui.shown.first().text : error;
            EXPECT_TRUE(said.contains(QString::fromUtf8("ファイル「") + kept + QString::fromUtf8("」を読み込めません: ") +
                                      QString::fromUtf8(c.reason)))
                << qPrintable(said);
            EXPECT_EQ(outcome, RunOutcome::Stopped);
            EXPECT_EQ(kvtest::changes(before, kvtest::snapshot(root)), "");
        }
        QFile::rename(path("record.saved"), record());
        QFile::remove(kept);
    }
}

// A deletion line names files: one that names a folder (as a line cut short to a folder's name
// would) removes nothing of it, and a pattern takes only the files it matches. The run says so.
TEST_F(RecordsTest, NoDeletionLineRemovesAFolder) {
    installFixture();
    writeFile(app() + "data/mine.txt", "the user's own file");
    writeFile(app() + "data/kept.log/inside.txt", "in a folder whose name the pattern matches");
    writeFile(app() + "data/day.log", "a log the program wrote");
    kv::ini::IniFile rec(record());
    const qsizetype n = NumberedValues(rec, "DeleteFile", "File").size();
    rec.writeString("DeleteFile", QString("File%1").arg(n + 1), app() + "data");
    rec.writeString("DeleteFile", QString("File%1").arg(n + 2), app().chopped(1));
    ASSERT_TRUE(saveEdited(rec));
    ASSERT_EQ(uninstall(), "");
    for (const QString& f : {app() + "data", app().chopped(1)})
        EXPECT_TRUE(runs->errorLog.contains("<File> " + f + "\r\n" + ErrorText(kFolderInList))) << qPrintable(runs->errorLog);
    EXPECT_TRUE(QFileInfo::exists(app() + "data/mine.txt"));
    EXPECT_TRUE(QFileInfo::exists(app() + "data/kept.log/inside.txt"));
    EXPECT_FALSE(QFileInfo::exists(app() + "data/day.log"));
    EXPECT_TRUE(runs->incomplete);
    EXPECT_TRUE(view.finalMessage.contains(QString::fromUtf8("・ファイルの削除(2件)"))) << qPrintable(view.finalMessage);
}
