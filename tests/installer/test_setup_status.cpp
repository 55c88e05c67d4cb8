// A package whose files cannot be read, or whose bytes are no text: nothing is run on what was
// not read, the window says which file and why, and the program ends with status 1.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include "platform/text/cp932.h"
#include "SetupWindowFixture.h"
#include "tests/support/TestTime.h"
#include "tests/support/UnreadablePlaces.h"

using namespace kv::setup;

// A description or package list with bytes that are neither CP932 nor UTF-8 is never run on
// replacement characters: the window names the file and the line, offers only the end, and the
// file (the package's, the installed record, the installer's list) keeps its bytes.
TEST_F(SetupWindowTest, ADescriptionThatIsNoTextStopsWithItsMessage) {
    QByteArray good, bad;
    ASSERT_TRUE(kv::text::toCp932(kv::text::toCrlf(QString::fromUtf8(kDescription)), good));
    bad = good;
    bad.insert(bad.indexOf("\r\n") + 2, "Memo=\x82\xFF\x81\x7F\xFD\r\n");  // on line 2
    const QString record = path("elsewhere/UNSETUP.INI");
    const struct { const char* what; QString file; QStringList args; } cases[] = {
        {"SETUP.INI", pkg + "SETUP.INI", {}},
        {"an installed UNSETUP.INI", record, {record}},
        {"the package list, installing", folders.win + "TAVPKGS.INI", {}},
        {"the package list, uninstalling", folders.win + "TAVPKGS.INI", {record}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir().mkpath(QFileInfo(record).path());
        writeFile(pkg + "SETUP.INI", good);
        writeFile(record, good);
        QFile::remove(folders.win + "TAVPKGS.INI");
        writeFile(c.file, bad);
        s = std::make_unique<Session>(c.args, pkg + "setup");
        s->ctx->ui = &ui;
        EXPECT_FALSE(s->start());
        dlg = std::make_unique<TfrmMain>(*s, ui, restarter);
        dlg->start();
        EXPECT_EQ(dlg->lblMessage->text(),
                  QString::fromUtf8("エラーが発生しました。\nファイル「%1」の2行目に文字として読めないバイトがあります"
                                    "（CP932 でも UTF-8 でもありません）。このファイルは書き換えていません。\n\n"
                                    "処理は続行できません。").arg(c.file));
        EXPECT_FALSE(dlg->btnEvent->isEnabled());
        EXPECT_TRUE(dlg->btnEnd->isEnabled());
        EXPECT_EQ(readFile(c.file), bad);
        dlg.reset();
        s.reset();
    }
    EXPECT_TRUE(actions.isEmpty());
}

// A description or package list that cannot be read at all (a device, a named pipe or a folder in
// its place, or larger than INI files may be) is never taken as empty: nothing can be installed
// or uninstalled (no completion is told), and the window names the file and the reason at once.
TEST_F(SetupWindowTest, ADescriptionThatCannotBeReadStopsNamingTheFileAndTheReason) {
    QByteArray good;
    ASSERT_TRUE(kv::text::toCp932(kv::text::toCrlf(QString::fromUtf8(kDescription)), good));
    const QString record = path("elsewhere/UNSETUP.INI");
    const auto places = testsupport::UnreadablePlaces(9'700'000, "8 MiB");
    const struct { const char* what; QString file; QStringList args; } files[] = {
        {"SETUP.INI", pkg + "SETUP.INI", {}},
        {"an installed UNSETUP.INI", record, {record}},
        {"the package list, installing", folders.win + "TAVPKGS.INI", {}},
    };
    for (const auto& f : files) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(f.what) + " as " + place.what);
            QDir().mkpath(QFileInfo(record).path());
            writeFile(pkg + "SETUP.INI", good);
            writeFile(record, good);
            QFile::remove(folders.win + "TAVPKGS.INI");
            QFile::remove(f.file);
            QDir().mkpath(folders.win);
            ASSERT_TRUE(place.make(f.file));
            QElapsedTimer timer;
            timer.start();
            s = std::make_unique<Session>(f.args, pkg + "setup");
            s->ctx->ui = &ui;
            EXPECT_FALSE(s->start());
            EXPECT_LT(timer.elapsed(), testsupport::waitMs(1000));
            dlg = std::make_unique<TfrmMain>(*s, ui, restarter);
            dlg->onAction = [this](PageFlow::Action a) { actions << a; };
            dlg->start();
            const QString message = dlg->lblMessage->text();
            EXPECT_TRUE(message.contains(QString::fromUtf8("ファイル「%1」を読み込めません: %2。").arg(f.file, place.reason)))
                << message.toStdString();
            EXPECT_TRUE(message.endsWith(QString::fromUtf8("処理は続行できません。"))) << message.toStdString();
            EXPECT_FALSE(dlg->btnEvent->isEnabled());
            EXPECT_TRUE(dlg->btnEnd->isEnabled());
            dlg->btnEvent->click();
            EXPECT_TRUE(actions.isEmpty());
            dlg.reset();
            s.reset();
            testsupport::RemovePlace(f.file);
        }
    }
    EXPECT_TRUE(ui.shown.isEmpty());
}

namespace {
// What a person is told of a file with a byte that is no text on its second line.
QString RefusedOnLine2(const QString& file) {
    return QString::fromUtf8("エラーが発生しました。\nファイル「%1」の2行目に文字として読めないバイトがあります"
                             "（CP932 でも UTF-8 でもありません）。このファイルは書き換えていません。").arg(file);
}
}  // namespace

// Terms that cannot be read are never shown altered to be agreed to: the installation stops
// there. A readme that cannot be read says so in its place, and the installation goes on.
TEST_F(SetupWindowTest, ALicenceOrReadmeThatIsNoTextIsTold) {
    const QByteArray bad = kv::text::toCp932Lossy(QString::fromUtf8("第1条\r\n")) + "\x82\xFF\x81\x7F\xFD\r\n";
    writeFile(pkg + "EULA.TXT", bad);
    withSection("[EULA]\nFile=\\EULA.TXT");
    open();
    dlg->btnEvent->click();
    EXPECT_TRUE(shown(dlg->grpMessage));
    EXPECT_FALSE(shown(dlg->fraReadme));
    EXPECT_EQ(dlg->lblMessage->text(),
              RefusedOnLine2(pkg + "EULA.TXT") + QString::fromUtf8("\n\n使用許諾契約書を読めないため、インストールを続行できません。"));
    EXPECT_FALSE(dlg->btnEvent->isEnabled());
    EXPECT_TRUE(dlg->btnEnd->isEnabled());
    dlg->btnEnd->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(ui.shown.isEmpty());  // nothing begun: leaving needs no question
    EXPECT_EQ(readFile(pkg + "EULA.TXT"), bad);

    writeFile(pkg + "README.TXT", bad);
    withSection("[Readme]\nFile=README.TXT\nTitle=はじめに");
    open();
    dlg->btnEvent->click();
    EXPECT_TRUE(shown(dlg->fraReadme));
    EXPECT_EQ(dlg->txtReadme->toPlainText(), RefusedOnLine2(pkg + "README.TXT"));
    EXPECT_TRUE(dlg->btnEvent->isEnabled());
    dlg->btnEvent->click();
    EXPECT_TRUE(shown(dlg->grpMessage));
    dlg->btnEvent->click();
    EXPECT_EQ(actions, QList<PageFlow::Action>({PageFlow::Action::Install}));
    EXPECT_EQ(readFile(pkg + "README.TXT"), bad);
}

// The record of an earlier installation into the chosen folder is carried into the new one and
// replaced: one that cannot be read is never replaced by a record that knows nothing of what
// that installation made. The page says so, and so does the run if it broke after the page,
// before anything is written.
TEST_F(SetupWindowTest, AnEarlierRecordThatIsNoTextIsNeverReplaced) {
    ASSERT_EQ(installInto(app()), RunOutcome::Finished);
    const QString record = app() + "UNSETUP.INI";
    QByteArray bad = readFile(record);
    bad.insert(bad.indexOf("\r\n") + 2, "Memo=\x82\xFF\r\n");
    writeFile(record, bad);
    QFile::remove(app() + "prog");
    ui.shown.clear();
    open();
    dlg->btnEvent->click();
    ASSERT_EQ(dlg->txtFolder->text(), app());
    dlg->btnEvent->click();
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text.replace("\r\n", "\n"),
              RefusedOnLine2(record) + QString::fromUtf8("\n\nこのファイルは、このフォルダに以前インストールしたときのアンインストール情報です。"
                                                         "読めないままインストールすると、以前にインストールしたものをアンインストールできなくなります。\n"
                                                         "ファイルを元に戻すか、別のフォルダを指定してください。"));
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_TRUE(dlg->btnEvent->isEnabled());  // another folder may be chosen

    const auto before = kvtest::snapshot(root);
    kvtest::FakeView view;
    ui.shown.clear();
    EXPECT_EQ(install(*s, view, restarter), RunOutcome::Stopped);
    ASSERT_FALSE(ui.shown.isEmpty());
    EXPECT_TRUE(ui.shown[0].text.startsWith(RefusedOnLine2(record).replace("\n", "\r\n")));
    EXPECT_EQ(kvtest::snapshot(root), before);
    EXPECT_EQ(readFile(record), bad);
}

// A description, the package list or the licence that cannot be read, whatever stands in its
// place: the page says which file and why, only 終了(E) is offered, and the program ends with
// status 1, since it installed (or uninstalled) nothing.
TEST_F(SetupWindowTest, EveryRefusedStartEndsWithStatus1) {
    QByteArray good;
    ASSERT_TRUE(kv::text::toCp932(kv::text::toCrlf(QString::fromUtf8(kDescription)), good));
    auto places = testsupport::UnreadablePlaces(qint64(4) << 30, "8 MiB");  // a 4 GiB sparse file among them
    places.push_back({"bad bytes", [](const QString& p) {
                          QFile f(p);
                          return f.open(QIODevice::WriteOnly) && f.write("[X]\r\nMemo=\x82\xFF\x81\x7F\xFD\r\n") > 0;
                      },
                      QString::fromUtf8("の2行目に文字として読めないバイトがあります")});
    const QString record = path("elsewhere/UNSETUP.INI");
    const struct { const char* what; QString file; QStringList args; bool licence; } files[] = {
        {"SETUP.INI", pkg + "SETUP.INI", {}, false},
        {"the package list", folders.win + "TAVPKGS.INI", {}, false},
        {"the licence", pkg + "EULA.TXT", {}, true},
        {"an installed UNSETUP.INI", record, {record}, false},
        {"the package list, uninstalling", folders.win + "TAVPKGS.INI", {record}, false},
    };
    int cases = 0;
    for (const auto& f : files) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(f.what) + " as " + place.what);
            ++cases;
            QDir().mkpath(QFileInfo(record).path());
            QDir().mkpath(folders.win);
            QByteArray description = good;
            if (f.licence) description.replace("[DefaultFolder]", "[EULA]\r\nFile=EULA.TXT\r\n[DefaultFolder]");
            writeFile(pkg + "SETUP.INI", description);
            writeFile(record, good);
            testsupport::RemovePlace(folders.win + "TAVPKGS.INI");
            testsupport::RemovePlace(f.file);
            ASSERT_TRUE(place.make(f.file));
            s = std::make_unique<Session>(f.args, pkg + "setup");
            s->ctx->ui = &ui;
            s->start();
            dlg = std::make_unique<TfrmMain>(*s, ui, restarter);
            dlg->onAction = [this](PageFlow::Action a) { actions << a; };
            dlg->start();
            if (f.licence) dlg->btnEvent->click();  // the title page, then the licence
            const QString message = dlg->lblMessage->text();
            EXPECT_TRUE(shown(dlg->grpMessage));
            EXPECT_TRUE(message.contains(QString::fromUtf8("ファイル「%1」").arg(f.file))) << message.toStdString();
            EXPECT_TRUE(message.contains(place.reason)) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8("続行できません。"))) << message.toStdString();
            EXPECT_FALSE(dlg->btnEvent->isEnabled());
            ASSERT_TRUE(dlg->btnEnd->isEnabled());
            EXPECT_TRUE(dlg->btnEnd->text().endsWith(QString::fromUtf8("終了(&E)"))) << dlg->btnEnd->text().toStdString();
            dlg->btnEnd->click();
            EXPECT_EQ(dlg->result(), QDialog::Rejected);
            EXPECT_EQ(dlg->exitStatus(), 1);
            dlg.reset();
            s.reset();
            testsupport::RemovePlace(f.file);
        }
    }
    EXPECT_EQ(cases, 25);
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_TRUE(ui.shown.isEmpty());
}
