// Writing a file whole: it is either all on disk under its name or the caller is told, and the
// name keeps what it held. Failures are real: a full tmpfs, /dev/full, a folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>

#include "platform/file/wholefile.h"
#include "tests/support/FullDisk.h"

namespace {

// Returns the file's bytes, or the marker "<unreadable>" when it cannot be opened, so a check
// against expected content fails visibly instead of matching an empty file.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Nothing but the named entries is left in the folder (no temporary file).
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Keeps only the permission bits (st_mode & 0777), or gives 0 when stat fails; stat follows links,
// so a link's path gives its target's mode.
mode_t Mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

}  // namespace

TEST(WholeFile, WritesAndReplacesKeepingPermissionsAndLinks) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    QString error;
    ASSERT_TRUE(kv::file::WriteWhole(path, "first", &error)) << error.toStdString();
    EXPECT_EQ(Read(path), "first");
    // The umask can only be read by setting it, so 022 is set and the returned mask put back at
    // once; with a mask of 022 a new file is expected at 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(Mode(path), 0666 & ~mask) << "a new export follows the umask";

    // A mode different from what the umask gives shows that replacing keeps the old file's mode
    // rather than applying the umask again.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(kv::file::WriteWhole(path, "second, longer", &error)) << error.toStdString();
    EXPECT_EQ(Read(path), "second, longer");
    EXPECT_EQ(Mode(path), 0640u) << "a replaced file keeps its permissions";

    const QString own = dir.filePath("log.txt");
    ASSERT_TRUE(kv::file::WriteWhole(own, "x", &error, kv::file::Access::OwnerOnly));
    EXPECT_EQ(Mode(own), 0600u);
    // Widening to 0644 first checks that OwnerOnly narrows an existing file back to 0600 instead
    // of keeping its mode as the default access does.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0644), 0);
    ASSERT_TRUE(kv::file::WriteWhole(own, "y", &error, kv::file::Access::OwnerOnly));
    EXPECT_EQ(Mode(own), 0600u) << "an older file of the owner's is made theirs alone";

    // Through a link: the target is replaced, the link stays a link.
    const QString link = dir.filePath("link.csv");
    // The symbolic link link.csv points at out.csv, so writing by the link's name must reach the
    // target.
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(kv::file::WriteWhole(link, "third", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Read(path), "third");
    // The name-sorted listing holds just the three names, so no temporary is left beside them.
    EXPECT_EQ(Entries(dir.path()), QStringList({"link.csv", "log.txt", "out.csv"}));
}

TEST(WholeFile, RefusesNamesThatCannotBeReplacedWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // Writes to /dev/full fail with ENOSPC, so a link to it named like an ordinary file must be
    // refused, not written through or replaced.
    ASSERT_TRUE(QFile::link("/dev/full", dir.filePath("full.bmp")));
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"a link to /dev/full", dir.filePath("full.bmp")},
        {"/dev/full itself", QStringLiteral("/dev/full")},
        {"a folder", dir.filePath("folder")},
        {"a missing folder", dir.filePath("no/such/x.csv")},
        {"no name", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(kv::file::WriteWhole(c.path, "bytes", &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // The folder still holds only what the test made: no temporary, and the link was not replaced
    // by a regular file.
    EXPECT_EQ(Entries(dir.path()), QStringList({"folder", "full.bmp"}));
    EXPECT_TRUE(QFileInfo(dir.filePath("full.bmp")).isSymLink());
}

// A file that must not take another's place: a name free at the commit is taken, one taken
// meanwhile (by another program) keeps what it holds and fails the commit with EEXIST.
TEST(WholeFile, ANewNameOnlyNeverReplacesAFileTakenMeanwhile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("chime.wav");
    // Both rounds remove the name first, so each starts with it free.
    for (const bool takenMeanwhile : {false, true}) {
        SCOPED_TRACE(takenMeanwhile);
        QFile::remove(path);
        kv::file::WholeFile file(path, kv::file::Access::Shared, kv::file::Existing::NewNameOnly);
        ASSERT_TRUE(file.open() && file.write("copied"));
        if (takenMeanwhile) {
            QFile other(path);
            // Another writer takes the name between open and commit, leaving the 7 bytes "other's"
            // there.
            ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write("other's") == 7);
        }
        // With NewNameOnly the commit succeeds only while the name is still free; otherwise it
        // fails and reports EEXIST.
        EXPECT_EQ(file.commit(), !takenMeanwhile);
        EXPECT_EQ(file.errorNumber(), takenMeanwhile ? EEXIST : 0);
        EXPECT_EQ(Read(path), takenMeanwhile ? "other's" : "copied");
        EXPECT_EQ(Entries(dir.path()), QStringList{"chime.wav"});
    }
}

TEST(WholeFile, FullDiskKeepsThePreviousFileAndLeavesNoTemporary) {
    kptest::FullDisk disk;
    // The test is skipped, with the reason given, where no fillable filesystem can be set up.
    if (!disk.ready()) GTEST_SKIP() << disk.why().toStdString();
    ASSERT_TRUE(disk.put("report.csv", "previous report"));
    // The report is put in place before the disk is filled, so there is previous content to keep.
    disk.fill();
    const QByteArray big(64 * 1024, 'r');
    for (const QString& name : {QStringLiteral("report.csv"), QStringLiteral("new.csv")}) {
        SCOPED_TRACE(name.toStdString());
        kv::file::WholeFile file(disk.filePath(name));
        // The chain stops at whichever step fails first; only the overall failure and the diskFull
        // report are checked.
        const bool ok = file.open() && file.write(big) && file.commit();
        EXPECT_FALSE(ok);
        EXPECT_TRUE(file.diskFull()) << file.errorString().toStdString();
        EXPECT_TRUE(file.errorString().contains(name)) << file.errorString().toStdString();
    }
    EXPECT_EQ(Read(disk.filePath("report.csv")), "previous report");
    // Only the filler and the old report remain: new.csv never appears and no temporary is left.
    EXPECT_EQ(Entries(disk.path()), QStringList({".filler", "report.csv"}));
}

TEST(WholeFile, AWriterByNameIsCheckedAndPlaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cards.xlsx");
    ASSERT_TRUE(kv::file::WriteWhole(path, "old sheet"));
    {
        kv::file::WholeFile file(path);
        ASSERT_TRUE(file.open());
        // commitWritten commits whatever sits at the temporary path, and an empty one is refused.
        EXPECT_FALSE(file.commitWritten()) << "an empty file is no sheet";
    }
    EXPECT_EQ(Read(path), "old sheet");
    {
        kv::file::WholeFile file(path);
        ASSERT_TRUE(file.open());
        // A second QFile writes at tempPath, as a writer given a file name would, and
        // commitWritten then places those bytes.
        QFile other(file.tempPath());
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write("new sheet");
        other.close();
        ASSERT_TRUE(file.commitWritten()) << file.errorString().toStdString();
    }
    EXPECT_EQ(Read(path), "new sheet");
    {
        kv::file::WholeFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("dropped"));
    }  // never committed
    EXPECT_EQ(Read(path), "new sheet");
    EXPECT_EQ(Entries(dir.path()), QStringList({"cards.xlsx"}));
}
