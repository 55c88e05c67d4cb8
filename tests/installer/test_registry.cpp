/*
 * Tests of the Registry kept as JSON hive files in the sandbox's registry folder. Values written
 * by one Registry are read back by a second one over the same folder, with key and value names
 * matched without regard to case. Deletion is checked for keys that must stay, root macros are
 * split by SplitRegKey, and shared counts go up and down through ChangeSharedCount, including from
 * several threads. A hive that cannot be read must refuse every change and keep its bytes. Each
 * test starts from the SandboxTest fixture, which supplies ctx, folders, path and writeFile.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <thread>
#include <vector>

#include "installer/core/Registry.h"
#include "Sandbox.h"
#include "tests/support/TestTime.h"
#include "tests/support/UnreadablePlaces.h"

using namespace kv::setup;

class RegistryTest : public kvtest::SandboxTest {};

TEST_F(RegistryTest, RoundTripsEveryKindWithoutRegardToCase) {
    Registry& reg = ctx->registry;
    const QString key = QStringLiteral("Software\\Kelvara\\Setup");
    const RegValue exp{RegType::ExpandString, QStringLiteral("%HOME%/x"), 0, {}};
    // The length 4 keeps the two trailing zero bytes; built from the literal alone, the QByteArray
    // would stop at the first zero.
    const RegValue bin{RegType::Binary, {}, 0, QByteArray("\x0B\x0A\x00\x00", 4)};
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, key, "Path", RegValue::str(QString::fromUtf8("表示ポート"))));
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, key, "Exp", exp));
    // 0xFFFFFFFF is the largest 32-bit value, so reading it back whole shows it was neither
    // narrowed nor given a sign.
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, key, "Count", RegValue::dword(0xFFFFFFFFu)));
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, key, "Bin", bin));
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, key, "", RegValue::str("default")));

    // The second Registry has only the hive files to go by, so what it reads proves that setValue
    // wrote them.
    Registry again(folders.registryFolder(), nullptr);  // a second reader sees the file
    // Both the other spelling of the key and its trailing backslash still lead to the same value.
    EXPECT_EQ(again.value(Root::CurrentUser, "SOFTWARE\\kelvara\\SETUP\\", "path"), RegValue::str(QString::fromUtf8("表示ポート")));
    EXPECT_EQ(again.value(Root::CurrentUser, key, "EXP"), exp);
    EXPECT_EQ(again.value(Root::CurrentUser, key, "count")->number, 0xFFFFFFFFu);
    EXPECT_EQ(again.value(Root::CurrentUser, key, "bin"), bin);
    EXPECT_EQ(again.value(Root::CurrentUser, key, "")->text, "default");
    EXPECT_FALSE(again.value(Root::LocalMachine, key, "Path"));  // hives are separate
    // A parent that was never written directly still counts as existing, because a value lives
    // below it.
    EXPECT_TRUE(again.keyExists(Root::CurrentUser, "software\\kelvara"));  // a parent exists

    // Overwriting keeps one value under its first spelling.
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, key, "PATH", RegValue::str("new")));
    QFile f(reg.hivePath(Root::CurrentUser));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto hive = QJsonDocument::fromJson(f.readAll()).object();
    // QJsonObject lists its keys sorted, so the empty default name comes first, and "Path" keeps
    // its first spelling after the write as "PATH".
    EXPECT_EQ(hive.value(key).toObject().keys(), QStringList({"", "Bin", "Count", "Exp", "Path"}));

    ASSERT_TRUE(reg.deleteKey(Root::CurrentUser, "SOFTWARE\\KELVARA\\setup"));
    EXPECT_FALSE(reg.keyExists(Root::CurrentUser, key));
}

TEST_F(RegistryTest, ShallowKeysAndTheUninstallListAreNeverDeleted) {
    Registry& reg = ctx->registry;
    const QString entry = kUninstallRoot + QStringLiteral("\\Kelvara");
    ASSERT_TRUE(reg.setValue(Root::LocalMachine, entry, "DisplayName", RegValue::str("Kelvara")));
    ASSERT_TRUE(reg.setValue(Root::CurrentUser, "Software\\Other\\Key", "v", RegValue::str("x")));
    // Each of these is refused whatever its case and surrounding backslashes, including the empty
    // key and the uninstall list itself.
    for (const char* k : {"SOFTWARE", "SOFTWARE\\Microsoft", "\\SOFTWARE\\Microsoft\\", "",
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                          "software\\microsoft\\windows\\currentversion\\uninstall\\"})
        EXPECT_FALSE(reg.deleteKey(Root::LocalMachine, k)) << k;
    // A two-level key under CurrentUser is refused as well, so the Key below it survives, as the
    // next lines check.
    EXPECT_FALSE(reg.deleteKey(Root::CurrentUser, "Software\\Other"));
    EXPECT_TRUE(reg.keyExists(Root::LocalMachine, entry));
    EXPECT_TRUE(reg.keyExists(Root::CurrentUser, "Software\\Other\\Key"));
    // The two classes of an association are one level deep and may go.
    ASSERT_TRUE(reg.setValue(Root::ClassesRoot, ".kvl", "", RegValue::str("kvl_auto_file")));
    ASSERT_TRUE(reg.setValue(Root::ClassesRoot, "kvl_auto_file\\shell\\open\\command", "", RegValue::str("x")));
    // "txtfile", which nothing here wrote, is refused; the extension and the class just written
    // can be deleted, and the class's shell subtree goes with it.
    EXPECT_FALSE(reg.deleteKey(Root::ClassesRoot, "txtfile"));
    EXPECT_TRUE(reg.deleteKey(Root::ClassesRoot, ".kvl"));
    EXPECT_TRUE(reg.deleteKey(Root::ClassesRoot, "kvl_auto_file"));
    EXPECT_FALSE(reg.keyExists(Root::ClassesRoot, "kvl_auto_file\\shell"));
    EXPECT_TRUE(reg.deleteKey(Root::LocalMachine, entry));
}

TEST_F(RegistryTest, SplitsRootMacros) {
    const struct { const char* text; Root root; const char* key; } cases[] = {
        {"(Local)SOFTWARE\\A\\", Root::LocalMachine, "SOFTWARE\\A"},
        {"(Class)\\.txt", Root::ClassesRoot, ".txt"},
        {"(Users)x", Root::Users, "x"},
        {"(Cuser)Software\\A", Root::CurrentUser, "Software\\A"},
        {"Software\\A", Root::CurrentUser, "Software\\A"},
        {"(Loc)Software", Root::CurrentUser, "(Loc)Software"},  // no ")" at the seventh place
    };
    // In these cases, leading and trailing backslashes are trimmed after the macro, and text
    // without a macro falls to CurrentUser unchanged.
    for (const auto& c : cases) {
        const RegKey k = SplitRegKey(c.text);
        EXPECT_EQ(k.root, c.root) << c.text;
        EXPECT_EQ(k.key, c.key) << c.text;
    }
}

TEST_F(RegistryTest, SharedCounts) {
    Registry& reg = ctx->registry;
    const QString existing = path("home/.local/lib/a.so");
    writeFile(existing, "x");
    EXPECT_EQ(GetSharedCount(reg, existing), 0);
    // Worked numbers: the file exists but has no count (0), so the first raise counts it as an
    // earlier user plus this one, giving 2; a file with no count that does not exist starts at 1.
    EXPECT_EQ(ChangeSharedCount(reg, existing, true), 2);  // an existing file counts as one user
    EXPECT_EQ(ChangeSharedCount(reg, path("home/.local/lib/new.so"), true), 1);
    EXPECT_EQ(ChangeSharedCount(reg, existing, true), 3);
    EXPECT_EQ(ChangeSharedCount(reg, existing, false), 2);
    EXPECT_EQ(GetSharedCount(reg, existing.toUpper()), 2);  // value names ignore case
    EXPECT_EQ(ChangeSharedCount(reg, existing, false), 1);
    EXPECT_EQ(ChangeSharedCount(reg, existing, false), 0);  // the last user: the value goes
    EXPECT_FALSE(reg.value(Root::LocalMachine, kSharedDlls, existing));
    // With the value gone, lowering again answers -1 rather than 0.
    EXPECT_EQ(ChangeSharedCount(reg, existing, false), -1);
}

// Installers of several packages may count the same file at once: no raise may be lost.
TEST_F(RegistryTest, ConcurrentRaisesUnderTheLockLoseNothing) {
    const QString file = path("home/.local/lib/shared.so");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each thread has its own Registry over the same folder and shares only ctx->guard, so
            // the guard alone keeps the raises from overwriting each other: 4 threads of 20 raises
            // each must give 80.
            Registry own(folders.registryFolder(), &ctx->guard);
            for (int i = 0; i < 20; ++i) ChangeSharedCount(own, file, true);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(GetSharedCount(ctx->registry, file), 80);
    // No temporary or half-written hive is left beside it.
    const QStringList left = QDir(folders.registryFolder()).entryList(QDir::Files | QDir::Hidden);
    // Only the LocalMachine hive exists, because shared counts live there, as the check of
    // kSharedDlls under LocalMachine in SharedCounts shows.
    EXPECT_EQ(left, QStringList({"HKEY_LOCAL_MACHINE.json"}));
}

TEST_F(RegistryTest, HivesOutsideTheSandboxAreRefused) {
    // The folder is outside the sandbox, so setValue is refused and the folder is never created.
    Registry outside(QStringLiteral("/tmp/kelvara-hive-outside"), &ctx->guard);
    EXPECT_FALSE(outside.setValue(Root::CurrentUser, "Software\\A\\B", "v", RegValue::str("x")));
    EXPECT_FALSE(QFileInfo::exists("/tmp/kelvara-hive-outside"));
}

// A hive that cannot be read (something else in its place, too large, or cut short) is refused
// by its name and the reason, at once, and never replaced by one holding only the new value: the
// uninstall command stored in it is kept. It counts as holding values, so the installer's folder
// is never tidied away with it.
TEST_F(RegistryTest, AHiveThatCannotBeReadIsRefusedByNameAndNeverReplaced) {
    Registry& reg = ctx->registry;
    const QString entry = kUninstallRoot + "\\Kelvara";
    ASSERT_TRUE(reg.setValue(Root::LocalMachine, entry, "UninstallString", RegValue::str("UNTAVSET.EXE \"x/UNSETUP.INI\"")));
    const QString hive = reg.hivePath(Root::LocalMachine);
    const QByteArray whole = readFile(hive);
    // The unreadable places come from the test support list, and a hive holding only its first
    // half is added, with the corrupt-content text as its reason.
    auto places = testsupport::UnreadablePlaces(9'700'000, "8 MiB");
    places.push_back({"a hive cut short",
                      [&whole](const QString& p) {
                          QFile f(p);
                          return f.open(QIODevice::WriteOnly) && f.write(whole.left(whole.size() / 2)) > 0;
                      },
                      QString::fromUtf8("ファイルの内容が壊れています（")});
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        // RemovePlace clears whatever the previous place left, so make starts from nothing at the
        // hive's path.
        testsupport::RemovePlace(hive);
        ASSERT_TRUE(place.make(hive));
        const auto before = kvtest::snapshot(folders.registryFolder());
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(reg.setValue(Root::LocalMachine, "SOFTWARE\\Kelvara\\New", "Path", RegValue::str("x")));
        EXPECT_FALSE(reg.createKey(Root::LocalMachine, "SOFTWARE\\Kelvara\\Other"));
        // A refused hive counts nothing, so the answer is 0 rather than 1.
        EXPECT_EQ(ChangeSharedCount(reg, path("home/.local/lib/a.so"), true), 0);
        EXPECT_FALSE(reg.value(Root::LocalMachine, entry, "UninstallString"));
        // holdsValues stays true while the hive cannot be read, so nothing would take it for
        // empty.
        EXPECT_TRUE(reg.holdsValues());
        const QString why = reg.refusalText();
        // The time limit shows that the refusal comes at once and does not wait on the unreadable
        // place.
        EXPECT_LT(timer.elapsed(), testsupport::waitMs(1000));
        EXPECT_TRUE(why.contains(QString::fromUtf8("ファイル「%1」を読み込めません: ").arg(hive) + place.reason)) << why.toStdString();
        EXPECT_TRUE(why.endsWith(QString::fromUtf8("このファイルは書き換えていません。"))) << why.toStdString();
        // The snapshot equal to before shows that no write, temporary file or replacement reached
        // the folder.
        EXPECT_EQ(kvtest::snapshot(folders.registryFolder()), before);
        testsupport::RemovePlace(hive);
    }
    // Whole again: read and written as before, and nothing is refused.
    writeFile(hive, whole);
    // Once the whole bytes are back, the refusal text is empty again: the refusal was not kept
    // from the earlier attempts.
    EXPECT_EQ(reg.refusalText(), "");
    EXPECT_EQ(reg.value(Root::LocalMachine, entry, "UninstallString")->text, "UNTAVSET.EXE \"x/UNSETUP.INI\"");
    EXPECT_TRUE(reg.setValue(Root::LocalMachine, "SOFTWARE\\Kelvara\\New", "Path", RegValue::str("x")));
    // After the new write, the uninstall command is still there, so the write kept the hive's
    // earlier contents.
    EXPECT_TRUE(reg.value(Root::LocalMachine, entry, "UninstallString"));
}
