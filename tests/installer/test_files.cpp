#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>

#include "installer/core/Errors.h"
#include "installer/core/Ops.h"
#include "installer/core/Szdd.h"
#include "Sandbox.h"

using namespace kv::setup;

class FilesTest : public kvtest::SandboxTest {};

TEST_F(FilesTest, GuardRefusesProtectedFoldersAndEverythingOutsideTheSandbox) {
    const Guard& g = ctx->guard;
    QStringList refused = {"/", "/home", "/proc", "/tmp", "/usr", "/etc/passwd", QDir::homePath(),
                           QDir::homePath() + "/.bashrc", root, root + "/../x",
                           folders.home, folders.home + "/", folders.dataHome, folders.configHome,
                           folders.smn, folders.dsk, folders.sup, folders.myd, folders.win, folders.prg,
                           folders.tmp, root + "/home/.local"};
    for (const QString& p : refused)
        for (Guard::Op op : {Guard::Op::Write, Guard::Op::Delete})
            EXPECT_EQ(g.check(p, op), kAccessDenied) << qPrintable(p) << " op " << int(op);
    for (const QString& p : {QStringLiteral("/tmp/x"), QDir::homePath() + "/new", root + "/../outside"})
        EXPECT_EQ(g.check(p, Guard::Op::Create), kAccessDenied) << qPrintable(p);
    const QStringList allowed = {folders.prg + "Kelvara", folders.prg + "Kelvara/data/kelvara.db",
                                 folders.smn + "Kelvara.desktop", folders.win + "TAVPKGS.INI",
                                 folders.home + "/newfile"};
    for (const QString& p : allowed) EXPECT_EQ(g.check(p, Guard::Op::Delete), kOk) << qPrintable(p);

    // A link inside the sandbox that points outside does not carry writes out.
    QDir().mkpath(folders.prg);
    ASSERT_TRUE(QFile::link("/tmp", path("home/.local/opt/escape")));
    EXPECT_EQ(g.check(path("home/.local/opt/escape/file"), Guard::Op::Write), kAccessDenied);
    EXPECT_EQ(g.check(path("home/.local/opt/escape"), Guard::Op::Delete), kOk);  // the link itself
}

TEST_F(FilesTest, GuardOutsideTestModeStillRefusesHomeRootAndMounts) {
    qunsetenv("KELVARA_SETUP_ROOT");
    const Folders real = Folders::detect(root);
    const Guard g(real);
    for (const QString& p : {QStringLiteral("/"), QDir::homePath(), real.smn, real.sup, real.dsk, real.dataHome,
                             QStringLiteral("/proc"), QStringLiteral("/dev"), QFileInfo(QDir::homePath()).path()})
        EXPECT_EQ(g.check(p, Guard::Op::Delete), kAccessDenied) << qPrintable(p);
    EXPECT_EQ(g.check(real.prg + "Kelvara/x", Guard::Op::Delete), kOk);
}

TEST_F(FilesTest, RecursiveDeletesNeverFollowLinks) {
    const QString outside = path("outside");
    writeFile(outside + "/keep.INI", "keep");
    const QString app = path("home/.local/opt/Kelvara");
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
    QDir().mkpath(QFileInfo(dst).path());
    ASSERT_EQ(CopyOneFile(*ctx, src, dst), kOk);
    EXPECT_EQ(QFileInfo(dst).lastModified(), old);
    EXPECT_TRUE(QFileInfo(dst).isExecutable());
    EXPECT_EQ(CopyOneFile(*ctx, path("package/missing"), dst), kFileNotFound);
    EXPECT_EQ(CopyOneFile(*ctx, src, "/tmp/kelvara-outside-copy"), kAccessDenied);
    EXPECT_EQ(CopyOneFile(*ctx, src, path("home/.local/opt/none/prog")), kFileNotFound);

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
