/*
 * Checks the installer's text handling, each test calling one library function with fixed input.
 * It covers folder-macro expansion, the field and path-item splitters, copy entries, registry
 * values and file relations. It also covers the INI engine on CP932 bytes and the errno table with
 * its message texts. Every folder is fixed by fixedFolders, or lies under a temporary root, so
 * each expected string can be written out in full.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "installer/core/Folders.h"
#include "installer/core/StrOp.h"
#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"
#include "Sandbox.h"

using namespace kv::setup;

namespace {
// Each folder gets its own prefix, so an expanded path shows which macro produced it; aliased
// pairs such as (Smn)/(Sta) deliberately share one value.
Folders fixedFolders() {
    Folders f;
    f.app = QStringLiteral("/i/App/");
    f.prg = QStringLiteral("/i/opt/");
    f.win = QStringLiteral("/i/win/");
    f.sys = QStringLiteral("/i/lib/");
    f.tmp = QStringLiteral("/i/tmp/");
    f.boo = f.edr = QStringLiteral("/");
    f.smn = f.sta = f.cSmn = f.cSta = QStringLiteral("/i/apps/");
    f.dsk = f.cDsk = QStringLiteral("/i/Desktop/");
    f.sup = f.cSup = QStringLiteral("/i/autostart/");
    f.sen = QStringLiteral("/i/win/SendTo/");
    f.myd = f.cMyd = QStringLiteral("/i/Documents/");
    return f;
}
}  // namespace

// Trace of "(Sta)Kelvara\(App)x": (Sta) gives "/i/apps/", "Kelvara\" becomes "Kelvara/", and (App)
// adds "/i/App/", hence the double slash in "/i/apps/Kelvara//i/App/x".
TEST(Macros, ExpansionTable) {
    Folders f = fixedFolders();
    const struct { const char* in; const char* out; } cases[] = {
        {"(app)\\Bin", "/i/App/Bin"},            // any case; the "\" after the macro is dropped
        {"(APP)Bin", "/i/App/Bin"},
        {"(App)data\\sound\\a.wav", "/i/App/data/sound/a.wav"},  // "\" of the text becomes "/"
        {"(Sta)Kelvara\\(App)x", "/i/apps/Kelvara//i/App/x"},    // every macro, left to right
        {"(Dsk)(C_Dsk)", "/i/Desktop//i/Desktop/"},
        {"(Sen)a", "/i/win/SendTo/a"},           // (Sen) lies below (Win): no double expansion
        {"(Set)x", "x"},                         // empty before the run fixes (App)
        {"(Unknown)x", "(Unknown)x"},
    };
    for (const auto& c : cases) EXPECT_EQ(f.expand(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // Before the run, (App) stands for itself and is inserted once, not expanded again.
    Folders before = fixedFolders();
    // An (App) that expands to its own text must be inserted once per occurrence and left alone,
    // or expansion would never end.
    before.app = QStringLiteral("(App)");
    EXPECT_EQ(before.expand(QStringLiteral("(App)(App)x")), QStringLiteral("(App)(App)x"));
    // Only the same macro is never re-expanded; later macros of the table do apply to what an
    // earlier one inserted, so the order of the table decides.
    Folders tricky = fixedFolders();
    // "(App)a" first becomes "/x/(Win)/a"; the later (Win) then expands to "/i/win/" and drops the
    // "/" that follows it, giving "/x//i/win/a".
    tricky.app = QStringLiteral("/x/(Win)/");
    EXPECT_EQ(tricky.expand(QStringLiteral("(App)a")), QStringLiteral("/x//i/win/a"));
}

TEST(Macros, SandboxFoldersLieInsideTheRoot) {
    QTemporaryDir dir;
    // The sandbox root must be set before detect and cleared right after it, together with
    // XDG_DATA_HOME, so that later tests see neither; f keeps the detected values.
    kv::setup::Folders::UseSandbox(dir.path());
    qputenv("XDG_DATA_HOME", "/elsewhere/share");
    const Folders f = Folders::detect(dir.path() + "/pkg");
    kv::setup::Folders::UseSandbox({});
    qunsetenv("XDG_DATA_HOME");
    for (const auto& [macro, value] : f.macroTable()) {
        // (App) and (Set) are skipped; every other macro must lie under the root and end in "/",
        // even though XDG_DATA_HOME points elsewhere.
        if (macro == QLatin1String("(App)") || macro == QLatin1String("(Set)")) continue;
        EXPECT_TRUE(value.startsWith(dir.path() + '/')) << qPrintable(macro) << " " << qPrintable(value);
        EXPECT_TRUE(value.endsWith('/')) << qPrintable(macro);
    }
    EXPECT_EQ(f.smn, dir.path() + "/home/.local/share/applications/");
    EXPECT_EQ(f.sup, dir.path() + "/home/.config/autostart/");
    EXPECT_EQ(f.prg, dir.path() + "/home/.local/opt/");
}

TEST(StrOp, FieldsDelimitersAndReplace) {
    // Fields are counted from 1: field 2 of "a,,c" is the empty middle field, and field 4 lies
    // past the end and gives "".
    EXPECT_EQ(GetField("a,,c", ',', 2), "");
    EXPECT_EQ(GetField("a,,c", ',', 3), "c");
    EXPECT_EQ(GetField("a,,c", ',', 4), "");
    // 'B' adds a trailing "/" only when it is missing, while 'T' puts one in front ("a" gives
    // "/a"); an empty path becomes "/".
    EXPECT_EQ(AddPathDelim("/a/b", 'B'), "/a/b/");
    EXPECT_EQ(AddPathDelim("/a/b/", 'B'), "/a/b/");
    EXPECT_EQ(AddPathDelim("", 'B'), "/");
    EXPECT_EQ(AddPathDelim("a", 'T'), "/a");
    EXPECT_EQ(RemovePathDelim("/a/", 'B'), "/a");
    // The match ignores case and gives a 1-based position: "dsk)" starts at the second character
    // of "(Dsk)Tool", so the result is 2; an empty needle gives 0.
    EXPECT_EQ(ContainsText("dsk)", "(Dsk)Tool"), 2);
    EXPECT_EQ(ContainsText("", "x"), 0);
    EXPECT_EQ(ReplaceText("<改行>a<改行>", "<改行>", "\r\n"), "\r\na\r\n");
}

TEST(StrOp, CommaInAPathNeverCutsItShort) {
    const struct { const char* item; const char* path; const char* options; } cases[] = {
        {"/home/u/My,Files/a.txt,/S/R", "/home/u/My,Files/a.txt", "/S/R"},
        {"/home/u/My,Files/a.txt", "/home/u/My,Files/a.txt", ""},
        {"/opt/a,b,c.dll,/S", "/opt/a,b,c.dll", "/S"},
        {"/opt/x.txt,", "/opt/x.txt", ""},
        {"/opt/x.txt", "/opt/x.txt", ""},
    };
    for (const auto& c : cases) {
        // Commas inside a path stay; only the comma before the option text, or a trailing comma,
        // ends the path.
        const PathItem p = SplitPathItem(QString::fromUtf8(c.item));
        EXPECT_EQ(p.path, QString::fromUtf8(c.path)) << c.item;
        EXPECT_EQ(p.options, QString::fromUtf8(c.options)) << c.item;
    }
    // The source is the package folder joined to the target's file name; "/pkg" gets its "/"
    // added.
    const CopyEntry e = ParseCopyEntry(QStringLiteral("/i/App/My,Data/a.txt,/S/W"), "/pkg");
    EXPECT_EQ(e.target, "/i/App/My,Data/a.txt");
    EXPECT_EQ(e.source, "/pkg/a.txt");
    EXPECT_EQ(e.options, "/S/W");
}

TEST(Description, CopyEntriesRegistryValuesAndRelations) {
    Folders f = fixedFolders();
    // The "|" splits the package name (old.dll) from the installed name (new.dll); option letters
    // match in either case, so 'r' finds "R".
    CopyEntry e = ParseCopyEntry(f.expand("(Sys)old.dll|new.dll,/S/R"), "/pkg/");
    EXPECT_EQ(e.target, "/i/lib/new.dll");
    EXPECT_EQ(e.source, "/pkg/old.dll");
    EXPECT_TRUE(HasOption(e.options, 'S') && HasOption(e.options, 'r') && !HasOption(e.options, 'W'));
    e = ParseCopyEntry(f.expand("(Dch)(App)prog.ex_"), "/pkg");
    EXPECT_TRUE(e.diskChange && e.compressed);
    EXPECT_EQ(e.target, "/i/App/AUTO.EXT");
    EXPECT_EQ(e.source, "/pkg/prog.ex_");

    bool keyOnly = false;
    // With no type prefix the text is taken as a string; (Pdd) yields the folder without its
    // trailing "/".
    EXPECT_EQ(ParseRegistryValue("(Pdd)(App)", f, &keyOnly), RegValue::str("/i/App"));  // no "(Str)": as is
    EXPECT_EQ(ParseRegistryValue("(Str)(Pdd)(App)", f, nullptr), RegValue::str("/i/App"));
    // Hex text is parsed into the four bytes shown; text that is not hex gives no value at all.
    EXPECT_EQ(ParseRegistryValue("(Bin)0A0B", f, nullptr)->bytes, QByteArray("\x0B\x0A\x00\x00", 4));
    EXPECT_FALSE(ParseRegistryValue("(Bin)zz", f, nullptr).has_value());
    EXPECT_EQ(ParseRegistryValue("(Int)42", f, nullptr), RegValue::dword(42));
    // A (Dwd) that is not a number gives 0 rather than a refusal.
    EXPECT_EQ(ParseRegistryValue("(Dwd)x", f, nullptr), RegValue::dword(0));
    EXPECT_EQ(ParseRegistryValue("(Exp)(Win)a", f, nullptr)->type, RegType::ExpandString);
    EXPECT_FALSE(ParseRegistryValue("", f, &keyOnly).has_value());
    EXPECT_TRUE(keyOnly);

    // With no name given, the description is the extension plus " File". A program with a space is
    // quoted, and the icon is the program path plus the icon index.
    const Relation r = ParseRelation("kvl", "open,(App)My Tool,-o,%1,0", f);
    EXPECT_EQ(r.description, "kvl File");
    EXPECT_EQ(r.command, "\"/i/App/My Tool\" -o %1");
    EXPECT_EQ(r.icon, "/i/App/My Tool,0");
    // Empty argument fields are skipped, so "/a,,%1" becomes "/a %1" and "/a,,," becomes "/a".
    EXPECT_EQ(ParseRelation("kvl,Kelvara", "open,/a,,%1,1", f).command, "/a %1");
    EXPECT_EQ(ParseRelation("kvl,Kelvara", "open,/a,,,1", f).command, "/a");
}

// The INI engine on CP932 files whose double-byte characters carry 0x5C (表) and 0x7C (ポ) as
// trail bytes: they must never be taken for "\" or "|".
TEST(InstallerIni, Cp932TrailBytesUpdatesAndSectionDelete) {
    QTemporaryDir dir;
    const QString p = dir.filePath("UNSETUP.INI");
    QByteArray bytes;
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8(
        "[Title]\r\nUnSetup=表示ポート\r\n[DeleteFile]\r\nFile1=/a/表/ポ.txt,/S\r\nFile2=/a/b.txt\r\n"
        "[表]\r\nFolder=/x/\r\n[Extend]\r\nSetupString=インストール\r\n"), bytes));
    // Without these byte pairs in the encoded text, the test would prove nothing about trail
    // bytes.
    ASSERT_TRUE(bytes.contains("\x95\x5C") && bytes.contains("\x83\x7C"));
    { QFile f(p); f.open(QIODevice::WriteOnly); f.write(bytes); }

    kv::ini::IniFile ini(p);
    // Section and key names match regardless of case.
    EXPECT_EQ(ini.readString("title", "unsetup", {}), QString::fromUtf8("表示ポート"));
    EXPECT_EQ(NumberedValues(ini, "DeleteFile", "File"), QStringList({QString::fromUtf8("/a/表/ポ.txt,/S"), "/a/b.txt"}));
    EXPECT_EQ(SplitPathItem(ini.readString("DeleteFile", "File1", {})).path, QString::fromUtf8("/a/表/ポ.txt"));
    // FindSlot matches the path regardless of case and ignores the options, giving slot 1. A path
    // not listed gets the next free number, 3, after File1 and File2.
    EXPECT_EQ(FindSlot(ini, QString::fromUtf8("/A/表/ポ.TXT,/L"), "DeleteFile", "File"), 1);
    EXPECT_EQ(FindSlot(ini, "/a/new.txt", "DeleteFile", "File"), 3);

    // "FILE2" updates the existing File2 line where it stands, and the saved file keeps the
    // spelling "File2".
    ini.writeString("DeleteFile", "FILE2", "/a/c.txt");  // in place, keeping the key's spelling
    ini.removeSection(QString::fromUtf8("表"));
    ASSERT_TRUE(ini.save());
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    QByteArray expect;
    kv::text::toCp932(QString::fromUtf8(
        "[Title]\r\nUnSetup=表示ポート\r\n[DeleteFile]\r\nFile1=/a/表/ポ.txt,/S\r\nFile2=/a/c.txt\r\n"
        "[Extend]\r\nSetupString=インストール\r\n"), expect);
    // A byte-for-byte match: order, CRLF line ends and the CP932 encoding of the untouched lines
    // all survive the save.
    EXPECT_EQ(f.readAll(), expect);
}

TEST(Errors, ErrnoTableAndTexts) {
    const struct { int err; int code; } cases[] = {
        {0, 0}, {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5}, {ETXTBSY, 32}, {EBUSY, 32},
        {EWOULDBLOCK, 32}, {EEXIST, 183}, {ENOTEMPTY, 145}, {ENOSPC, 112}, {EROFS, 19},
        {ENAMETOOLONG, 206}, {EXDEV, 17}, {EISDIR, 267}, {ELOOP, 1921}, {EMFILE, 4}, {ENOMEM, 8},
    };
    // Several errno values share one code (EACCES and EPERM both give 5; ETXTBSY, EBUSY and
    // EWOULDBLOCK all give 32), and 0 stays 0.
    for (const auto& c : cases) EXPECT_EQ(ErrorFromErrno(c.err), c.code) << c.err;
    // Code 0 has no text; every other text ends in CRLF.
    EXPECT_EQ(ErrorText(0), "");
    EXPECT_EQ(ErrorText(5), QString::fromUtf8("アクセスが拒否されました。\r\n"));
    EXPECT_EQ(ErrorText(145), QString::fromUtf8("ディレクトリが空ではありません。\r\n"));
    // Full-width throughout: the digits of an unknown code and the blank included.
    EXPECT_EQ(ErrorText(9999), QString::fromUtf8("システムエラー　９９９９　が発生しました。\r\n"));
    EXPECT_EQ(ErrorText(32), QString::fromUtf8("プロセスはファイルにアクセスできません。別のプロセスが使用中です。\r\n"));
}
