/*
 * Holds the shared helpers of both runs: launcher checksums and their records, the progress text
 * built step by step, failure bookkeeping, and the stop, abort and logout paths. A step's result
 * starts as 完了 and turns to 一部失敗 on a fail. closeStep, or the next nextStep, appends that result
 * to the status text, which show passes to the view with an optional detail line.
 */
#include "installer/core/Run.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>

#include "installer/core/Errors.h"
#include "installer/core/StrOp.h"
#include <QFileInfo>
#include "installer/core/RunTexts.h"
#include "platform/file/readfile.h"

namespace kv::setup {

// Of a launcher, read through the bounded reader and never through a link: anything else in its
// place (a named pipe, a device) has no sum, so the uninstallation keeps it.
QString FileSum(const QString& path) {
    // O_NOFOLLOW makes a final link fail to open, and O_NONBLOCK keeps the open itself from
    // waiting on a named pipe.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    const kv::file::ReadResult read = kv::file::ReadOpened(fd, kv::file::kListLimit);
    ::close(fd);
    if (!read.ok()) return {};
    return QString::fromLatin1(QCryptographicHash::hash(read.bytes, QCryptographicHash::Sha256).toHex());
}

// Reads Sum1, Sum2 and onward up to the first missing entry. Each entry holds the checksum, a
// comma and the path; section(',', 1) keeps everything after the first comma, so a path containing
// commas stays whole.
QHash<QString, QString> ReadSums(const kv::ini::IniFile& record) {
    QHash<QString, QString> out;
    for (int n = 1;; ++n) {
        const QString v = record.readString(S(kSumSection), S("Sum%1").arg(n), {});
        if (v.isEmpty()) break;
        out.insert(CleanPath(v.section(',', 1)), v.section(',', 0, 0));
    }
    return out;
}

// A launcher goes only when the record says the installation wrote it and it still holds that.
int Runs::launcherRefusal(const QString& path) const {
    if (!c_.guard.isEntryPlace(path)) return kOk;
    if (HasWildcard(path)) return kChangedEntry;
    const QFileInfo fi(path);
    // Nothing there, not even a dangling link, leaves nothing to refuse.
    if (!fi.exists() && !fi.isSymLink()) return kOk;
    const QString sum = un_.sums.value(CleanPath(path));
    // A link in its place is refused even if its target would match, and a launcher with no
    // recorded sum is never deleted.
    return !sum.isEmpty() && !fi.isSymLink() && FileSum(path) == sum ? kOk : kChangedEntry;
}

Runs::Runs(Session& session, RunView& view, Restarter& restarter)
    : s_(session), v_(view), restarter_(restarter), c_(*session.ctx) {}

void Runs::show(const QString& detail) {
    v_.showStatus(detail.isEmpty() ? status_ : status_ + kCrlf + detail);
}

void Runs::closeStep() {
    status_ += step_ + kCrlf;
    step_ = S("完了");
    show();
}

void Runs::nextStep(const QString& heading) {
    status_ += step_ + kCrlf + heading;
    step_ = S("完了");
    show();
}

void Runs::fail(const QString& tag, const QString& item, int code, const QString& why) {
    errorLog += tag + item + kCrlf + (why.isEmpty() ? ErrorText(code) : why + kCrlf) + kCrlf;
    step_ = S("一部失敗");
    ++failureCount;
    // The step each tag belongs to, as the last page names it.
    static const QHash<QString, QString> steps = {
        {S("<Folder> "), S("フォルダの作成")}, {S("<File> "), S("ファイルのコピー")}, {S("<ShortCut> "), S("ショートカットの作成")},
        {S("<IniFile> "), S("INIファイルの設定")}, {S("<AddDeleteFile> "), S("削除するファイルの登録")},
        {S("<SetupFile> "), S("記録の更新")}, {S("<UnSetupFile> "), S("記録の更新")}, {S("<Menu> "), S("ショートカットの作成")},
        {S("<Registry> "), S("レジストリキーの作成")}, {S("<Relate> "), S("関連付けの設定")}};
    static const QHash<QString, QString> unsteps = {
        {S("<Folder> "), S("フォルダの削除")}, {S("<File> "), S("ファイルの削除")}, {S("<ShortCut> "), S("ショートカットの削除")},
        {S("<SetupFolder> "), S("インストールフォルダの削除")}, {S("<Registry> "), S("レジストリの削除")},
        {S("<SetupFile> "), S("記録の更新")}};
    // An unknown tag is named by itself, trimmed of its trailing blank.
    failedSteps << (c_.uninstallMode ? unsteps : steps).value(tag, tag.trimmed());
    // Only an uninstallation failure that is not a refusal marks retry, so the record stays for a
    // later attempt.
    un_.retry = un_.retry || (c_.uninstallMode && !IsRefusal(code));
    diskFull = diskFull || code == kDiskFull || code == kHandleDiskFull;
}

bool Runs::stop() {
    c_.ask(s_.setupString + S("を続行できませんでした。"), s_.setupString + S("中止"), kMbIconStop);
    outcome_ = RunOutcome::Stopped;
    return false;
}

bool Runs::abortedNow() {
    if (!v_.aborted()) return false;
    outcome_ = RunOutcome::Aborted;
    return true;
}

void Runs::restart() {
    if (!restarter_.logout())
        c_.ask(S("ログアウトを要求できませんでした。") + kCrlf + S("作業中のプログラムを保存して閉じてから、手動でログアウトしてください。"),
               S("警告"), kMbIconExclamation);
}

QString Runs::expand(const QString& s) const { return c_.folders.expand(s); }

}  // namespace kv::setup
