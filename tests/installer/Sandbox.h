#pragma once
// A temporary sandbox for the installer: Folders::UseSandbox names it, so every macro folder
// lies inside and the guard refuses anything outside. HOME, the XDG folders and unixODBC's user
// file point into it as well, for the programs a run starts. The home the test starts from is
// the test's own (other tests of the suite write theirs while this one runs); it is snapshotted
// whole before and compared after, so an installer that wrote outside its sandbox's home fails.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "installer/core/Folders.h"
#include "installer/core/Interfaces.h"
#include "installer/core/Ops.h"

// Readable failures: Qt strings printed as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }

namespace kvtest {

// Path → size and modification time of every entry below root (links not followed).
inline QMap<QString, QString> snapshot(const QString& root, bool withTimes = true) {
    QMap<QString, QString> out;
    if (!QFileInfo(root).isDir()) return out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        QString v = fi.isSymLink() ? QStringLiteral("link:") + fi.symLinkTarget()
                  : fi.isDir() ? QStringLiteral("dir") : QString::number(fi.size());
        if (withTimes && fi.isFile() && !fi.isSymLink()) v += ' ' + QString::number(fi.lastModified().toMSecsSinceEpoch());
        out.insert(p.mid(root.size()), v);
    }
    return out;
}

// What differs between two snapshots, a line for each path: "path: before -> after".
inline QString changes(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
    QStringList out;
    QStringList paths = before.keys() + after.keys();
    paths.removeDuplicates();
    paths.sort();
    for (const QString& p : paths)
        if (before.value(p, QStringLiteral("none")) != after.value(p, QStringLiteral("none")))
            out << p + QStringLiteral(": ") + before.value(p, QStringLiteral("none")) + QStringLiteral(" -> ") +
                       after.value(p, QStringLiteral("none"));
    return out.join('\n');
}

// Message boxes answered from a queue (default: OK / Yes), every one recorded.
class FakeUi : public kv::setup::Ui {
public:
    struct Shown { QString text, caption; int flags; };
    int messageBox(const QString& text, const QString& caption, int flags) override {
        shown.push_back({text, caption, flags});
        if (!answers.isEmpty()) return answers.takeFirst();
        return (flags & 0x0F) == kv::setup::kMbYesNo ? int(kv::setup::kIdYes) : int(kv::setup::kIdOk);
    }
    QList<Shown> shown;
    QList<int> answers;
};

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(outsideDir.isValid());
        // The home and XDG folders as the person's would be; only this test can write them.
        outsideHome = outsideDir.path() + QStringLiteral("/home");
        makeHome(outsideDir.path());
        for (const auto& [name, value] : kPrivateEnvironment) {
            savedEnv.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qputenv(name, (outsideDir.path() + QLatin1String(value)).toUtf8());
        }
        homeBefore = snapshot(outsideHome);
        root = QFileInfo(dir.path()).canonicalFilePath();
        kv::setup::Folders::UseSandbox(root);
        makeHome(root);
        QDir(root).mkpath(QStringLiteral("tmp"));
        QDir(root).mkpath(QStringLiteral("package"));
        for (const auto& [name, value] : kPrivateEnvironment) qputenv(name, (root + QLatin1String(value)).toUtf8());
        folders = kv::setup::Folders::detect(root + QStringLiteral("/package"));
        ctx = std::make_unique<kv::setup::OpsContext>(folders);
        ctx->ui = &ui;
        ctx->workFolder = folders.work + QStringLiteral("TVTMPtest/");
        QDir().mkpath(ctx->workFolder);
    }
    void TearDown() override {
        kv::setup::Folders::UseSandbox({});
        for (const SavedVariable& v : savedEnv) {
            if (v.set) qputenv(v.name, v.value);
            else qunsetenv(v.name);
        }
        const QString changed = changes(homeBefore, snapshot(outsideHome));
        EXPECT_TRUE(changed.isEmpty()) << "the home outside the sandbox was changed (" << qPrintable(outsideHome)
                                       << "):\n" << qPrintable(changed);
    }
    // The folders of kPrivateEnvironment below base, and unixODBC's user file, empty: unixODBC
    // makes it wherever the user's data sources are only read (the uninstaller does), which is no
    // trace of an installation.
    static void makeHome(const QString& base) {
        QDir(base).mkpath(QStringLiteral("home/.local/share"));
        QDir(base).mkpath(QStringLiteral("home/.config"));
        QFile(base + QStringLiteral("/home/.odbc.ini")).open(QIODevice::WriteOnly);
        QDir(base).mkpath(QStringLiteral("run"));
        QFile::setPermissions(base + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path(const QString& rel) const { return root + '/' + rel; }
    static void writeFile(const QString& p, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(p);
        f.write(bytes);
    }
    static QByteArray readFile(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static constexpr std::pair<const char*, const char*> kPrivateEnvironment[] = {
        {"HOME", "/home"}, {"XDG_DATA_HOME", "/home/.local/share"}, {"XDG_CONFIG_HOME", "/home/.config"},
        {"XDG_CACHE_HOME", "/home/.cache"}, {"XDG_STATE_HOME", "/home/.local/state"}, {"XDG_RUNTIME_DIR", "/run"},
        {"ODBCINI", "/home/.odbc.ini"}};
    struct SavedVariable { const char* name; bool set; QByteArray value; };
    QList<SavedVariable> savedEnv;
    QTemporaryDir dir, outsideDir;
    QString root, outsideHome;
    kv::setup::Folders folders;
    std::unique_ptr<kv::setup::OpsContext> ctx;
    FakeUi ui;
    QMap<QString, QString> homeBefore;
};

}  // namespace kvtest
