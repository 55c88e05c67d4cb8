// The option lines of the command line and the hand-over, as a table.
#include <gtest/gtest.h>

#include "barcode/app/KodOptions.h"
#include "barcode/app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kd::app::OptionAction;
using K = OptionAction::Kind;

namespace {

struct Case {
    const char* line;
    K kind;
    int value;
    const char* text;
};

TEST(OptionLines, EveryRule) {
    const Case cases[] = {
        {"", K::Skip, 0, ""},
        {"/S", K::Minimise, 0, ""},
        {"/st", K::TrayClose, 0, ""},
        {"/ST", K::TrayClose, 0, ""},
        {"/JAN", K::CodeType, 0, ""},
        {"/upc", K::CodeType, 1, ""},
        {"/C39", K::CodeType, 2, ""},
        {"/NW7", K::CodeType, 3, ""},
        {"/ITF", K::CodeType, 4, ""},
        {"/CTF", K::CodeType, 5, ""},
        {"/IATA", K::CodeType, 6, ""},
        {"/MAT", K::CodeType, 7, ""},
        {"/NEC", K::CodeType, 8, ""},
        {"/CST", K::CodeType, 9, ""},
        {"/C128", K::CodeType, 10, ""},
        {"/C93", K::CodeType, 11, ""},
        {"/qr2", K::CodeType, 12, ""},
        {"/TN1", K::Thin, 0, ""},
        {"/TN3", K::Thin, 2, ""},
        {"/CD1", K::CheckDigit, 1, ""},
        {"/CD0", K::CheckDigit, 0, ""},
        {"/CC1", K::CodeChar, 1, ""},
        {"/BC0", K::BoxDraw, 0, ""},
        {"/STB", K::StartChar, 0, "B"},
        {"/stc", K::StartChar, 0, "C"},
        {"/SPD", K::StopChar, 0, "D"},
        {"/SP", K::StopChar, 0, ""},
        {"/HT60", K::BarHeight, 60, ""},
        {"/HT500", K::BarHeight, 500, ""},
        {"/HTX", K::Skip, 0, ""},
        {"/HT", K::Skip, 0, ""},
        {"/LM-5", K::LeftMargin, -5, ""},
        {"/TM+7", K::TopMargin, 7, ""},
        {"/C:Hello", K::Comment, 0, "HELLO"},
        {"/CAU", K::CommentPos, 0, ""},
        {"/CAD", K::CommentPos, 1, ""},
        {"/CAL", K::CommentAlign, 0, ""},
        {"/CAR", K::CommentAlign, 2, ""},
        {"/CWM", K::CopyKind, 2, ""},
        {"/CEM", K::CopyKind, 1, ""},
        {"/cbm", K::CopyKind, 0, ""},
        {"/QRV10", K::QRVersion, 10, ""},
        {"/QRE7", K::QRLevel, 7, ""},
        {"/QREx", K::Skip, 0, ""},
        {"/VOFF", K::TrayOff, 0, ""},
        {"/von", K::TrayOn, 0, ""},
        {"/exit", K::Exit, 0, ""},
        {"abc123", K::CodeText, 0, "abc123"},
        {"/REGSERVER", K::CodeText, 0, "/REGSERVER"},
        {"-Embedding", K::AutomationSwitch, 0, ""},
        {"/AUTOMATION", K::AutomationSwitch, 0, ""},
        {"-automation", K::AutomationSwitch, 0, ""},
        {"/Embeddingx", K::CodeText, 0, "/Embeddingx"},
    };
    for (const Case& c : cases) {
        const OptionAction a = kd::app::ParseOptionLine(QString::fromUtf8(c.line));
        EXPECT_EQ(a.kind, c.kind) << c.line;
        EXPECT_EQ(a.value, c.value) << c.line;
        EXPECT_EQ(a.text, QString::fromUtf8(c.text)) << c.line;
    }
}

TEST(OptionLines, SaveNameKeepsItsCase) {
    const OptionAction a = kd::app::ParseOptionLine("/save:/tmp/Out/Name");
    EXPECT_EQ(a.kind, K::Save);
    EXPECT_EQ(a.text, "/tmp/Out/Name");
    EXPECT_EQ(kd::app::ParseOptionLine("/SAVE:").text, "");
}

// A /SAVE: name that names no file refuses the whole list: an empty one, and one holding a byte
// of the command line that is no UTF-8 (decoded as U+FFFD), which would be saved under a name
// other than the one given.
TEST(OptionLines, ASaveNameThatNamesNoFileRefusesTheList) {
    const QString undecodable = QString::fromUtf8("/SAVE:/tmp/n\xFF");
    ASSERT_TRUE(undecodable.contains(QChar::ReplacementCharacter));
    const struct {
        QStringList lines;
        QString refusal;
    } cases[] = {
        {{"/C39", "ABC", "/SAVE:", "/EXIT"}, QString::fromUtf8("保存するファイルの名前がありません: /SAVE: の後が空です")},
        {{"/C39", "ABC", undecodable, "/EXIT"},
         QString::fromUtf8("保存するファイルの名前に UTF-8 の文字として読めないバイトがあります: /tmp/n\uFFFD")},
        {{"/C39", "ABC", "/SAVE:/tmp/n", "/EXIT"}, {}},
        {{"/C39", "ABC", "/EXIT"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(kd::app::OptionListRefusal(c.lines), c.refusal) << c.lines.join(' ').toStdString();
}

TEST(OptionLines, UpperCasingIsAsciiOnly) {
    EXPECT_EQ(kd::app::AsciiUpper(QString::fromUtf8("abcｚ全角ａé")), QString::fromUtf8("ABCｚ全角ａé"));
    // A full-width option is not an option: it is a code text, kept as typed.
    EXPECT_EQ(kd::app::ParseOptionLine(QString::fromUtf8("／ｊａｎ")).kind, K::CodeText);
    EXPECT_EQ(kd::app::ParseOptionLine(QString::fromUtf8("/C:ｃomment")).text, QString::fromUtf8("ｃOMMENT"));
}

TEST(StartSwitches, FirstMatchInOrder) {
    using kd::app::StartMode;
    EXPECT_EQ(kd::app::DetectStartMode({}), StartMode::StandAlone);
    EXPECT_EQ(kd::app::DetectStartMode({"abc", "-embedding"}), StartMode::Automation);
    EXPECT_EQ(kd::app::DetectStartMode({"/UNREGSERVER", "/RegServer"}), StartMode::RegServer);
    EXPECT_EQ(kd::app::DetectStartMode({"-unregserver"}), StartMode::UnregServer);
    EXPECT_EQ(kd::app::DetectStartMode({"REGSERVER"}), StartMode::StandAlone);
}

TEST(HandOverText, LinesRoundTripWithoutLimit) {
    EXPECT_EQ(kd::app::HandOverText({"/C39", "ABC"}), "\n/C39\r\nABC");
    EXPECT_EQ(kd::app::HandOverLines("\n/C39\r\nABC"), QStringList({"", "/C39", "ABC"}));
    EXPECT_EQ(kd::app::HandOverLines("a\rb\nc\r\nd"), QStringList({"a", "b", "c", "d"}));
    // Long texts and double-byte characters arrive whole.
    const QString longCode = QString::fromUtf8("漢字").repeated(3000);
    const QStringList lines = kd::app::HandOverLines(kd::app::HandOverText({"/QR2", longCode}));
    EXPECT_EQ(lines.last(), longCode);
    // An empty argument stays an (empty, skipped) line.
    EXPECT_EQ(kd::app::HandOverLines(kd::app::HandOverText({"", "x"})), QStringList({"", "", "x"}));
}

// The single-instance lock: one holder at a time, which the others can name, and released
// by the kernel however its holder ends.
TEST(InstanceLock, OneHolderNamedToOthersAndFreedWithItsProcess) {
    char folder[] = "/tmp/kdlockXXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", folder);
    {
        auto first = std::make_unique<kd::app::InstanceServer>();
        ASSERT_TRUE(first->Claim());
        kd::app::InstanceServer second;
        EXPECT_FALSE(second.Claim());
        EXPECT_EQ(second.HolderPid(), qint64(::getpid()));
        first.reset();
        EXPECT_TRUE(second.Claim());
    }
    // A holder that dies without any cleanup leaves the lock free.
    const pid_t child = ::fork();
    if (child == 0) {
        kd::app::InstanceServer held;
        ::_exit(held.Claim() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    kd::app::InstanceServer after;
    EXPECT_TRUE(after.Claim());
    qputenv("XDG_RUNTIME_DIR", previous);
    QDir(QString::fromLocal8Bit(folder)).removeRecursively();
}

// A runtime folder others may write is not used: a lock another user put there stops nothing,
// and the lock is taken in a private folder of the user's cache instead.
TEST(InstanceLock, ARuntimeFolderOthersMayWriteIsNotUsed) {
    char folder[] = "/tmp/kdsharedXXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ASSERT_EQ(::chmod(folder, 01777), 0);
    const QString shared = QString::fromLocal8Bit(folder);
    const int planted = ::open(QFile::encodeName(shared + "/Kodrixcode.lock").constData(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(planted, 0);
    ASSERT_EQ(::flock(planted, LOCK_EX | LOCK_NB), 0);
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", folder);
    {
        const QString used = kd::app::InstanceFolder();
        EXPECT_NE(used, shared);
        EXPECT_FALSE(used.isEmpty());
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(used).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u);
        kd::app::InstanceServer server;
        EXPECT_TRUE(server.Claim());
    }
    qputenv("XDG_RUNTIME_DIR", previous);
    ::close(planted);
    QDir(shared).removeRecursively();
}

}  // namespace
