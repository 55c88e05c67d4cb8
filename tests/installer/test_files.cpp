#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>

#include "installer/core/Errors.h"
#include "installer/core/IniValue.h"
#include "installer/core/Ops.h"
#include "installer/core/Szdd.h"
#include "platform/file/runtimedir.h"
#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"
#include "Sandbox.h"

using namespace kv::setup;

class FilesTest : public kvtest::SandboxTest {};

TEST_F(FilesTest, GuardKeepsARunInsideItsPlaces) {
    Guard& g = ctx->guard;
    const QString app = folders.prg + "Kelvara";
    ASSERT_TRUE(ctx->setInstallFolder(app));
    const struct { QString path; Guard::Op op; int code; } cases[] = {
        // The installation folder and the installer's own records: anything.
        {app, Guard::Op::Delete, kOk},
        {app + "/data/kelvara.db", Guard::Op::Write, kOk},
        {app + "/new/deeper", Guard::Op::Create, kOk},
        {folders.win + "TAVPKGS.INI", Guard::Op::Write, kOk},
        {folders.sys + "component.so", Guard::Op::Delete, kOk},
        // Menu, desktop and autostart: launchers and empty folders only.
        {folders.smn + "Kelvara/KelvaraPlus.desktop", Guard::Op::Write, kOk},
        {folders.smn + "Kelvara", Guard::Op::RemoveEmpty, kOk},
        {folders.dsk + "notes.txt", Guard::Op::Write, kNotAnEntry},
        {folders.dsk + "Kelvara", Guard::Op::Delete, kNotAnEntry},
        {folders.sup + "x.desktop", Guard::Op::Delete, kOk},
        // Everything else in the home, the home itself and the folders it holds.
        {folders.home + "/.bashrc", Guard::Op::Write, kOutsidePlaces},
        {folders.home + "/newfolder", Guard::Op::Create, kOutsidePlaces},
        {folders.prg + "Other/x", Guard::Op::Delete, kOutsidePlaces},
        {app + "/../../../.ssh/id_ed25519", Guard::Op::Write, kOutsidePlaces},
        {folders.home, Guard::Op::Delete, kProtectedFolder},
        {folders.home + "/", Guard::Op::RemoveEmpty, kProtectedFolder},
        {folders.dsk, Guard::Op::Delete, kProtectedFolder},
        {folders.smn, Guard::Op::RemoveEmpty, kProtectedFolder},
        {folders.win, Guard::Op::Delete, kProtectedFolder},
        {folders.prg, Guard::Op::Delete, kProtectedFolder},
        {root + "/home/.local", Guard::Op::Delete, kProtectedFolder},
        // Outside the sandbox, and an empty path.
        {"/", Guard::Op::Delete, kOutsidePlaces},
        {"/etc/passwd", Guard::Op::Write, kOutsidePlaces},
        {"/tmp/x", Guard::Op::Create, kOutsidePlaces},
        {root + "/../outside", Guard::Op::Create, kOutsidePlaces},
        {"", Guard::Op::Delete, kAccessDenied},
    };
    for (const auto& c : cases) EXPECT_EQ(g.check(c.path, c.op), c.code) << qPrintable(c.path) << " op " << int(c.op);

    // A link in the installation folder that points outside carries no write out; the link
    // itself may go.
    ASSERT_TRUE(QDir().mkpath(app));
    ASSERT_TRUE(QFile::link(folders.home, app + "/escape"));
    EXPECT_EQ(g.check(app + "/escape/.bashrc", Guard::Op::Write), kOutsidePlaces);
    EXPECT_EQ(g.check(app + "/escape", Guard::Op::Write), kProtectedFolder);
    EXPECT_EQ(g.check(app + "/escape", Guard::Op::Delete), kOk);
    QDir().mkpath(folders.smn);
    ASSERT_TRUE(QFile::link(folders.home + "/.bashrc", folders.smn + "evil.desktop"));
    EXPECT_EQ(g.check(folders.smn + "evil.desktop", Guard::Op::Write), kOutsidePlaces);

    // The uninstallation's tidying outside these places: the user's data source file may go
    // (never be written), the bus folders go only when empty, and neither is open to a list.
    const QString odbc = folders.home + "/.odbc.ini", bus = folders.dataHome + "/dbus-1";
    QDir().mkpath(bus + "/services");
    const struct { QString path; Guard::Op op; int check, forPackage; } tidy[] = {
        {odbc, Guard::Op::Delete, kOk, kOutsidePlaces},
        {odbc, Guard::Op::Write, kOutsidePlaces, kOutsidePlaces},
        {bus + "/services", Guard::Op::RemoveEmpty, kOk, kOutsidePlaces},
        {bus, Guard::Op::RemoveEmpty, kOk, kOutsidePlaces},
        {bus + "/services", Guard::Op::Delete, kOutsidePlaces, kOutsidePlaces},
        {bus + "/services/x.service", Guard::Op::Delete, kOutsidePlaces, kOutsidePlaces},
    };
    for (const auto& c : tidy) {
        EXPECT_EQ(g.check(c.path, c.op), c.check) << qPrintable(c.path) << " op " << int(c.op);
        EXPECT_EQ(g.checkForPackage(c.path, c.op), c.forPackage) << qPrintable(c.path) << " op " << int(c.op);
    }
}

TEST_F(FilesTest, InstallationFolders) {
    const Guard& g = ctx->guard;
    QDir().mkpath(folders.prg);
    ASSERT_TRUE(QFile::link(folders.home, folders.prg + "looks-new"));
    const struct { QString folder; int code; } cases[] = {
        {folders.prg + "Kelvara/", kOk},
        {folders.dsk + "Kelvara", kOk},
        {folders.home + "/Projects/kelvara", kOk},
        {folders.home, kProtectedFolder},
        {folders.dsk + "..", kProtectedFolder},  // (Dsk).. is the home
        {folders.prg + "looks-new", kProtectedFolder},  // a link to the home
        {folders.dsk, kProtectedFolder},
        {folders.prg, kProtectedFolder},
        {root + "/home/.local", kProtectedFolder},  // holds the menu folder
        {folders.win + "registry", kProtectedFolder},  // the installer's own records
        {folders.work + "x", kProtectedFolder},
        {root, kProtectedFolder},
        {"/", kProtectedFolder},
        {folders.prg + "Kel,vara", kBadFolderName},
        {folders.prg + "Kel\"vara", kBadFolderName},
        {"", kBadFolderName},
    };
    for (const auto& c : cases) EXPECT_EQ(g.checkInstallFolder(c.folder), c.code) << qPrintable(c.folder);
    EXPECT_FALSE(ctx->setInstallFolder(folders.home));
    EXPECT_EQ(ctx->folders.app, "(App)");
}

// The machine's own folders asked of the guard outside test mode (as root here); nothing is deleted.
TEST_F(FilesTest, GuardRefusesTheMachinesFolders) {
    kv::setup::Folders::UseSandbox({});
    OpsContext real(Folders::detect(root));
    ASSERT_TRUE(real.setInstallFolder(real.folders.prg + "Kelvara"));
    const QStringList system = {"/", "/etc/ssh", "/etc", "/var", "/var/lib", "/boot", "/home", "/root",
                                "/usr", "/usr/local/bin", "/proc", "/dev", "/opt", "/tmp", real.folders.home,
                                QFileInfo(real.folders.home).path(), real.folders.smn, real.folders.dsk, real.folders.win};
    for (const QString& p : system) {
        EXPECT_NE(real.guard.checkInstallFolder(p), kOk) << qPrintable(p);
        for (Guard::Op op : {Guard::Op::Write, Guard::Op::Delete, Guard::Op::RemoveEmpty})
            EXPECT_NE(real.guard.check(p, op), kOk) << qPrintable(p) << " op " << int(op);
    }
    for (const QString& p : {QStringLiteral("/etc/ssh/sshd_config"), QStringLiteral("/var/lib/dpkg/status"),
                             QStringLiteral("/boot/vmlinuz"), QStringLiteral("/home/someone/.bashrc"), QStringLiteral("/root/.bashrc")})
        EXPECT_NE(real.guard.check(p, Guard::Op::Delete), kOk) << qPrintable(p);
    for (const QString& p : {QStringLiteral("/etc/kelvara"), QStringLiteral("/var/lib/kelvara"), QStringLiteral("/usr/local/kelvara"),
                             QStringLiteral("/boot/kelvara")})
        EXPECT_EQ(real.guard.checkInstallFolder(p), kProtectedFolder) << qPrintable(p);
    EXPECT_EQ(real.guard.checkInstallFolder("/opt/Kelvara"), kOk);
    EXPECT_EQ(real.guard.check(real.folders.prg + "Kelvara/x", Guard::Op::Delete), kOk);
}

TEST_F(FilesTest, RecursiveDeletesNeverFollowLinks) {
    const QString outside = path("outside");
    writeFile(outside + "/keep.INI", "keep");
    const QString app = path("home/.local/opt/Kelvara");
    ASSERT_TRUE(ctx->setInstallFolder(app));
    writeFile(app + "/a.ini", "a");
    writeFile(app + "/sub/b.INI", "b");
    writeFile(app + "/sub/c.txt", "c");
    QFile::link(outside, app + "/sub/link");
    QFile::link(outside + "/keep.INI", app + "/filelink.txt");

    EXPECT_EQ(DeleteOneFile(*ctx, app + "/*.ini"), kOk);  // any case, every subfolder
    EXPECT_FALSE(QFileInfo::exists(app + "/a.ini"));
    EXPECT_FALSE(QFileInfo::exists(app + "/sub/b.INI"));
    EXPECT_TRUE(QFileInfo::exists(app + "/sub/c.txt"));
    EXPECT_EQ(ClearFolder(*ctx, app, "*.INI|"), kDirNotEmpty);
    EXPECT_EQ(DeleteOneFile(*ctx, app), kOk);  // a folder goes with its contents
    EXPECT_FALSE(QFileInfo::exists(app));
    EXPECT_EQ(readFile(outside + "/keep.INI"), "keep");
    EXPECT_EQ(DeleteOneFile(*ctx, app + "/gone.txt"), kFileNotFound);
    EXPECT_EQ(DeleteOneFile(*ctx, app + "/*.nothing"), kOk);
}

TEST_F(FilesTest, CopyKeepsTimeAndModeAndRefusesFilesInUse) {
    const QString src = path("package/prog");
    writeFile(src, "#!/bin/sh\n");
    QFile(src).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDateTime old(QDate(2020, 5, 6), QTime(7, 8, 9));
    { QFile f(src); f.open(QIODevice::ReadWrite); f.setFileTime(old, QFileDevice::FileModificationTime); }
    const QString dst = path("home/.local/opt/K/prog");
    ASSERT_TRUE(ctx->setInstallFolder(QFileInfo(dst).path()));
    QDir().mkpath(QFileInfo(dst).path());
    ASSERT_EQ(CopyOneFile(*ctx, src, dst), kOk);
    EXPECT_EQ(QFileInfo(dst).lastModified(), old);
    EXPECT_TRUE(QFileInfo(dst).isExecutable());
    EXPECT_EQ(CopyOneFile(*ctx, path("package/missing"), dst), kFileNotFound);
    EXPECT_EQ(CopyOneFile(*ctx, src, "/tmp/kelvara-outside-copy"), kOutsidePlaces);
    EXPECT_EQ(CopyOneFile(*ctx, src, path("home/.local/opt/K/none/prog")), kFileNotFound);

    const int fd = open(QFile::encodeName(dst).constData(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(IsInUse(dst));
    EXPECT_EQ(CopyOneFile(*ctx, src, dst), kSharingViolation);
    EXPECT_EQ(DeleteOneFile(*ctx, dst), kSharingViolation);
    close(fd);
    EXPECT_FALSE(IsInUse(dst));
    EXPECT_EQ(DeleteOneFile(*ctx, dst), kOk);
    EXPECT_EQ(QDir(QFileInfo(dst).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());  // no temporary copy left behind
}

TEST_F(FilesTest, FoldersAreMadeOneByOne) {
    const QString a = path("home/.local/opt/A");
    ASSERT_TRUE(ctx->setInstallFolder(a));
    QDir().mkpath(folders.prg);
    EXPECT_EQ(MakeOneFolder(*ctx, a + "/B"), kFileNotFound);  // parents are not made
    EXPECT_EQ(MakeOneFolder(*ctx, a), kOk);
    EXPECT_EQ(MakeOneFolder(*ctx, a + "/"), kAlreadyExists);
    EXPECT_TRUE(MakeFolders(*ctx, a + "/B/C/"));
    EXPECT_TRUE(QFileInfo(a + "/B/C").isDir());
    EXPECT_FALSE(MakeFolders(*ctx, "/tmp/kelvara-outside/x"));
    EXPECT_GT(GetFreeSpace(a + "/not/yet"), 0);
}

// Fixtures compressed with Debian's mscompress.
TEST_F(FilesTest, SzddMatchesMscompress) {
    for (const char* name : {"readme.txt", "data.bin", "empty.dat"}) {
        const QByteArray original = readFile(QStringLiteral(FIXTURES "/szdd/") + name);
        const QByteArray packed = readFile(QStringLiteral(FIXTURES "/szdd/") + name + "_");
        QByteArray out;
        ASSERT_TRUE(ExpandSzdd(packed, out)) << name;
        EXPECT_EQ(out, original) << name;
        if (packed.size() > 15) {
            EXPECT_FALSE(ExpandSzdd(packed.left(packed.size() - 3), out)) << name << " cut short";
        }
    }
    EXPECT_EQ(SzddExpandedName("prog.ex_", 'e'), "PROG.EXE");
    EXPECT_EQ(SzddExpandedName("data.bin_", 0), "DATA.BIN");
}

TEST_F(FilesTest, SzddOfFreshMscompressOutput) {
    const QString tool = QStandardPaths::findExecutable("mscompress");
    if (tool.isEmpty()) GTEST_SKIP() << "mscompress is not installed";
    QByteArray data;
    for (int i = 0; i < 70000; ++i) data.append(char((i * 7919) % 251 ^ (i / 300)));
    writeFile(path("z/big.bin"), data);
    ASSERT_EQ(QProcess::execute(tool, {path("z/big.bin")}), 0);
    QByteArray out;
    ASSERT_TRUE(ExpandSzdd(readFile(path("z/big.bin_")), out));
    EXPECT_EQ(out, data);
}

TEST_F(FilesTest, ExpandLzFileNamesAndFailures) {
    const QString pkg = path("package/");
    QFile::copy(QStringLiteral(FIXTURES "/szdd/readme.txt_"), pkg + "readme.txt_");
    int err = 0;
    auto r = ExpandLzFile(*ctx, pkg + "readme.txt_", folders.prg + "K/AUTO.EXT", &err);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->target, folders.prg + "K/README.TXT");
    EXPECT_EQ(readFile(r->tempFile), readFile(QStringLiteral(FIXTURES "/szdd/readme.txt")));
    EXPECT_EQ(QFileInfo(r->tempFile).lastModified(), QFileInfo(pkg + "readme.txt_").lastModified());

    writeFile(pkg + "plain.tx_", "not compressed");  // copied as it is
    r = ExpandLzFile(*ctx, pkg + "plain.tx_", folders.prg + "K/AUTO.EXT", &err);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->target, folders.prg + "K/PLAIN.TX");
    EXPECT_EQ(readFile(r->tempFile), "not compressed");

    const QByteArray packed = readFile(QStringLiteral(FIXTURES "/szdd/data.bin_"));
    writeFile(pkg + "cut.bi_", packed.left(packed.size() / 2));
    EXPECT_FALSE(ExpandLzFile(*ctx, pkg + "cut.bi_", folders.prg + "K/AUTO.EXT", &err));
    EXPECT_EQ(err, kInvalidData);
}

// [IniFile] values in files of every kind: only the value's line changes, the rest keeps its
// bytes, and the file its encoding and line ends.
TEST_F(FilesTest, IniValuesKeepTheFilesEncodingAndLineEnds) {
    const QString app = folders.prg + "K/";
    ASSERT_TRUE(ctx->setInstallFolder(app));
    QByteArray cp932;
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("; 設定\r\n[表示]\r\n色=青\r\n\r\n[他]\r\nx=1\r\n"), cp932));
    cp932 += QByteArray("; \xFA\x40\r\n");  // a byte pair that a round trip through Unicode would change
    const struct { const char* name; QByteArray before; const char* section; const char* key; const char* value; QByteArray after; } cases[] = {
        {"utf8-lf", QString::fromUtf8("# シェル\nalias ll='ls -l'  # 一覧 ①\n[表示]\n色 = 赤\n").toUtf8(), "表示", "色", "緑",
         QString::fromUtf8("# シェル\nalias ll='ls -l'  # 一覧 ①\n[表示]\n色=緑\n").toUtf8()},
        {"bom-no-final-eol", QByteArray("\xEF\xBB\xBF[a]\r\nk=v"), "新", "鍵", "値",
         QByteArray("\xEF\xBB\xBF[a]\r\nk=v\r\n") + QString::fromUtf8("[新]\r\n鍵=値\r\n").toUtf8()},
        {"cp932-crlf", cp932, "表示", "形", "丸", {}},
        {"new", {}, "Settings", "Folder", "/a/b/", "[Settings]\r\nFolder=/a/b/\r\n"},
        {"ascii-lf", "[s]\nk=1\n", "s", "K", "2", "[s]\nk=2\n"},
        {"cr-only", "[s]\rk=1\r[t]\rx=1", "s", "n", "2", "[s]\rk=1\rn=2\r[t]\rx=1"},
        // ﾅｵA in CP932 is also the UTF-8 of ŵA: the readers take CP932, so the value goes in CP932
        // where its bytes read both ways too (ﾐｷ, the UTF-8 of з).
        {"cp932-also-utf8", "[s]\r\nNick=\xC5\xB5" "A\r\n", "s", "Name", "ﾐｷ", "[s]\r\nNick=\xC5\xB5" "A\r\nName=\xD0\xB7\r\n"},
        // 齋藤 in UTF-8 would read as the CP932 鮨玖陸: a file of ASCII takes it in CP932.
        {"ascii-lf-cp932", "[s]\nk=1\n", "s", "Name", "齋藤", "[s]\nk=1\nName=\xE2\x56\x93\xA1\n"},
        // A file of ASCII alone and a new one: UTF-8 after a byte-order mark once a value CP932
        // cannot hold is written, whatever the line ends.
        {"ascii-lf-utf8", "[s]\nk=1\n", "s", "Name", "Łukasz", "\xEF\xBB\xBF[s]\nk=1\nName=Łukasz\n"},
        {"ascii-crlf-utf8", "[s]\r\nk=1\r\n", "s", "Name", "Müller", "\xEF\xBB\xBF[s]\r\nk=1\r\nName=Müller\r\n"},
        {"new-utf8", {}, "s", "Name", "Łukasz", "\xEF\xBB\xBF[s]\r\nName=Łukasz\r\n"},
        {"new-emoji", {}, "s", "Name", "😀", "\xEF\xBB\xBF[s]\r\nName=😀\r\n"},
    };
    for (const auto& c : cases) {
        const QString file = app + c.name + ".ini";
        QDir().mkpath(app);
        if (!c.before.isEmpty()) writeFile(file, c.before);
        ASSERT_EQ(WriteIniValue(*ctx, QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value), file), kOk) << c.name;
        QByteArray expect = c.after;
        if (expect.isEmpty()) {  // cp932-crlf: the key goes after the section's last line, the rest as it was
            QByteArray line;
            ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("形=丸\r\n"), line));
            expect = cp932;
            expect.insert(cp932.indexOf("\r\n\r\n") + 2, line);
        }
        EXPECT_EQ(readFile(file), expect) << c.name;
        EXPECT_EQ(kv::ini::GetPrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), {}, file), QString::fromUtf8(c.value)) << c.name;
    }
    EXPECT_EQ(kv::ini::GetPrivateProfileString("s", "Nick", {}, app + "cp932-also-utf8.ini"), QString::fromUtf8("ﾅｵA"));
    // A byte-order mark further down belongs to its key, for the writer as for the reader.
    const QString bom = app + "bom-in-a-line.ini";
    writeFile(bom, "[s]\r\n\xEF\xBB\xBFk=1\r\n");
    const QString key = QChar(0xFEFF) + QStringLiteral("k");
    ASSERT_EQ(kv::ini::IniFile(bom).keys("s"), QStringList{key});
    ASSERT_EQ(WriteIniValue(*ctx, "s", key, "2", bom), kOk);
    EXPECT_EQ(readFile(bom), "[s]\r\n\xEF\xBB\xBFk=2\r\n");
    // UTF-16, which the reader takes, is no encoding this writer keeps: the file is left as it is.
    const QString utf16 = app + "utf16.ini";
    const QByteArray utf16Bytes("[\0s\0]\0\r\0\n\0k\0=\0001\0\r\0\n\0", 20);
    writeFile(utf16, utf16Bytes);
    ASSERT_EQ(kv::ini::IniFile(utf16).readString("s", "k", {}), "1");
    EXPECT_EQ(WriteIniValue(*ctx, "s", "k", "2", utf16), kNotText);
    EXPECT_EQ(readFile(utf16), utf16Bytes);
    // A value the file's encoding cannot hold changes nothing.
    const QString file = app + "cp932-crlf.ini";
    const QByteArray kept = readFile(file);
    EXPECT_EQ(WriteIniValue(*ctx, "x", "y", QString::fromUtf8("😀"), file), kInvalidData);
    EXPECT_EQ(readFile(file), kept);
    // Nor one whose bytes would make the file read as other text: 逕ｰ荳ｭ in CP932 is the UTF-8
    // of 田中, and ŵA beside it would read as UTF-8.
    const QString twoWays = app + "two-ways.ini";
    const QByteArray before = "[s]\r\nNick=\xC5\xB5" "A\r\n";
    writeFile(twoWays, before);
    EXPECT_EQ(WriteIniValue(*ctx, "s", "Other", QString::fromUtf8("逕ｰ荳ｭ"), twoWays), kInvalidData);
    EXPECT_EQ(readFile(twoWays), before);
    // Nor, in a file read by a guess between two readings, one whose bytes hold in one of them
    // only: were the guess wrong, the file would be two encodings in one.
    EXPECT_EQ(WriteIniValue(*ctx, "s", "Other", QString::fromUtf8("山田"), twoWays), kInvalidData);
    EXPECT_EQ(readFile(twoWays), before);
    EXPECT_EQ(WriteIniValue(*ctx, "x", "y", "z", folders.home + "/.bash_aliases"), kOutsidePlaces);
}

// The lock is the user's own: in the runtime folder when it is the user's alone (0700) and no one
// else can rename it away, otherwise in the user's cache, never in a folder that others may write
// or that is not a folder at all.
TEST(InstallerLock, LiesInTheUsersOwnFolder) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString runtime = base.path() + "/run";
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::link(runtime, base.path() + "/link"));
    // The same folder inside a folder that others may write: sticky (as /tmp), or not.
    for (const auto& [above, mode] : {std::pair{"sticky", 01777}, std::pair{"open", 0777}}) {
        const QString inside = base.path() + '/' + above + "/run";
        ASSERT_TRUE(QDir().mkpath(inside));
        ASSERT_EQ(chmod(QFile::encodeName(base.path() + '/' + above).constData(), mode_t(mode)), 0);
        ASSERT_EQ(chmod(QFile::encodeName(inside).constData(), 0700), 0);
    }
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    struct Case { const char* what; QString dir; mode_t mode; bool used; };
    const Case cases[] = {
        {"not set", QString(), 0700, false},
        {"missing", base.path() + "/none", 0700, false},
        {"the user's, 0700", runtime, 0700, true},
        {"others may write it", runtime, 01777, false},
        {"the group may enter it", runtime, 0750, false},
        {"a link to a private folder", base.path() + "/link", 0700, false},
        {"in a sticky folder others may write", base.path() + "/sticky/run", 0700, true},
        {"in a folder others may write, where they could rename it", base.path() + "/open/run", 0700, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(QFile::encodeName(runtime).constData(), c.mode), 0);
        if (c.dir.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", c.dir.toUtf8());
        const Folders f = Folders::detect("/pkg");
        if (c.used) {
            EXPECT_EQ(f.lockFile(), c.dir + "/TAVSETUP.lock");
            EXPECT_EQ(f.work, c.dir + "/kelvara-setup/");
            EXPECT_GE(f.runtimeFd(), 0);
        } else {
            EXPECT_EQ(f.lockFile(), f.cacheHome + "/kelvara-setup/TAVSETUP.lock");
            EXPECT_TRUE(f.lockFile().startsWith(f.home + '/'));
            EXPECT_EQ(f.work, f.cacheHome + "/kelvara-setup/");
        }
    }
    if (hadRuntime) qputenv("XDG_RUNTIME_DIR", saved);
    else qunsetenv("XDG_RUNTIME_DIR");
}

// Folders made on a path one name at a time by handles: a folder swapped for a link, or another
// user's folder put in place, between the look and the making is refused and named, and nothing
// is made through it.
TEST_F(FilesTest, FoldersAreMadeByHandlesAndASwapIsRefusedByName) {
    const QString victim = path("home/victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    const QString base = path("tmp/shared");
    struct Case { const char* what; bool link; kv::file::FolderStop::Why why; };
    const Case cases[] = {
        {"a link put in place of the folder", true, kv::file::FolderStop::Why::Link},
        {"another user's folder put in its place", false, kv::file::FolderStop::Why::OthersFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.link && geteuid() != 0) continue;  // giving a folder away needs root
        QDir(base).removeRecursively();
        const QString swapped = base + "/r";
        kv::file::FolderStop stop;
        const int fd = kv::file::OpenFolders(base + "/r/KV", 0755, [&](const QString& folder) {
            if (folder != swapped) return true;
            if (c.link) return QFile::link(victim, folder);
            return QDir().mkpath(folder) && chown(QFile::encodeName(folder).constData(), 65534, gid_t(-1)) == 0;
        }, &stop);
        EXPECT_LT(fd, 0);
        if (fd >= 0) close(fd);
        EXPECT_EQ(stop.why, c.why);
        EXPECT_EQ(stop.at, swapped);
        EXPECT_TRUE(kv::file::FolderStopText(stop).startsWith(swapped + " ")) << qPrintable(kv::file::FolderStopText(stop));
        EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
    // Nothing in the way: every missing folder is made, each seen before it is made.
    QDir(base).removeRecursively();
    QStringList seen;
    const int fd = kv::file::OpenFolders(base + "/r/KV", 0700, [&](const QString& f) { seen << f; return true; }, nullptr);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(seen, QStringList({base, base + "/r", base + "/r/KV"}));
    EXPECT_TRUE(kv::file::IsPrivateFolder(base + "/r/KV"));
}
