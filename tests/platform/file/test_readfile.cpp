// Reading a file whole: only a regular file within the limit of its kind is read; anything else
// in its place (a link to /dev/zero, a named pipe, a folder, a file over the limit) is refused at
// once, naming the reason, by every reader built on it, without reading it. Each case runs in a
// child process with little memory to spare and a bound on its time: a reader that waited on the
// pipe or read the device would be killed or fail there instead of hanging the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/csv/csvfile.h"
#include "platform/file/readfile.h"
#include "platform/ini/inifile.h"
#include "tests/support/InChild.h"
#include "tests/support/TestTime.h"

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

// A table of what is in the file's place by each reader: each is refused with its reason (the
// reader's message names the file), within a second, never reading more than the limit.
TEST(ReadWhole, WhatIsNoRegularFileWithinItsLimitIsRefusedAtOnceByEveryReader) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zero = dir.filePath("zero");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    // Over each limit, sparse: it costs no disk and nothing until it is read.
    const QString large = dir.filePath("large");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kv::file::kImportLimit + 1));
    }
    const struct {
        const char* what;
        QString path;
        QString reason;
    } places[] = {
        {"a link to /dev/zero", zero, QString::fromUtf8("ファイルではなくデバイスです")},
        {"a named pipe", fifo, QString::fromUtf8("ファイルではなく名前付きパイプです")},
        {"a folder", folder, QString::fromUtf8("ファイルの代わりにフォルダがあります")},
        {"a file over the limit", large, QString::fromUtf8("ファイルが大きすぎます（67,108,865 バイト。読み込めるのは ")},
    };
    // Each reader gives what a person is told of the refusal.
    const struct {
        const char* what;
        std::function<QString(const QString&)> refusal;
    } readers[] = {
        {"ReadWhole", [](const QString& p) { return kv::file::UnreadableFileText(p, kv::file::ReadWhole(p, kv::file::kImportLimit).reason); }},
        {"IniFile", [](const QString& p) {
             kv::ini::IniFile ini;
             ini.load(p);
             return ini.refused() ? ini.refusalText() : QString();
         }},
        {"FileToRead", [](const QString& p) {
             kv::file::FileToRead file(p, kv::file::kImportLimit);
             return file.isOpen() ? QString() : kv::file::UnreadableFileText(p, file.result().reason);
         }},
        {"csv::Reader", [](const QString& p) {
             kv::csv::Reader reader;
             return reader.open(p) ? QString() : kv::file::UnreadableFileText(p, reader.errorString());
         }},
    };
    for (const auto& place : places) {
        for (const auto& reader : readers) {
            SCOPED_TRACE(std::string(place.what) + " read by " + reader.what);
            const testsupport::ChildEnd end = testsupport::InChild(
                [&] {
                    const QString text = reader.refusal(place.path);
                    return text.contains(QString::fromUtf8("「%1」").arg(QDir::toNativeSeparators(place.path))) &&
                           text.contains(place.reason);
                },
                16 * kv::file::kMiB, testsupport::waitMs(1000));
            EXPECT_TRUE(end.inTime) << "still reading after a second";
            EXPECT_EQ(end.status, 0) << "not refused with the file and the reason";
        }
    }
}

// The limit is a bound on what is read, also of a file that says it is smaller than it is (a
// file of /proc says 0 bytes and holds more), and a file of exactly the limit is read whole.
TEST(ReadWhole, ReadsUpToTheLimitAndNoFurther) {
    QTemporaryDir dir;
    const QString exact = dir.filePath("exact");
    WriteBytes(exact, "0123456789");
    kv::file::ReadResult r = kv::file::ReadWhole(exact, 10);
    ASSERT_TRUE(r.ok()) << r.reason.toStdString();
    EXPECT_EQ(r.bytes, "0123456789");

    WriteBytes(exact, "0123456789A");
    r = kv::file::ReadWhole(exact, 10);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.reason, QString::fromUtf8("ファイルが大きすぎます（11 バイト。読み込めるのは 10 バイト までです）"));
    EXPECT_TRUE(r.bytes.isEmpty());

    r = kv::file::ReadWhole(QStringLiteral("/proc/self/maps"), 10);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.reason, QString::fromUtf8("ファイルが大きすぎます（読み込む間に 10 バイト を超えました）"));
    r = kv::file::ReadWhole(QStringLiteral("/proc/self/maps"), kv::file::kListLimit);
    EXPECT_TRUE(r.ok() && r.bytes.contains("[stack]")) << r.reason.toStdString();

    // No file is Missing (the caller's default), not a refusal.
    r = kv::file::ReadWhole(dir.filePath("none"), 10);
    EXPECT_TRUE(r.missing());
    const QString link = dir.filePath("dangling");
    ASSERT_TRUE(QFile::link(dir.filePath("none"), link));
    EXPECT_TRUE(kv::file::ReadWhole(link, 10).missing());
    WriteBytes(exact, "x");
    ASSERT_TRUE(QFile::setPermissions(exact, {}));
    if (::geteuid() != 0) {
        r = kv::file::ReadWhole(exact, 10);
        EXPECT_FALSE(r.ok() || r.missing());
        EXPECT_TRUE(r.reason.startsWith(QString::fromUtf8("ファイルを開けません（"))) << r.reason.toStdString();
    }
}
