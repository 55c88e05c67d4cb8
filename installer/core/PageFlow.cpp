/*
 * Drives the main window's pages through one state object that the window reads. begin picks the
 * first page: an error page when the start sequence failed, the uninstall main page, or the title
 * page through next. Each later next call uses up one pending flag, in the order title, licence,
 * readme, main page, and then returns the run to start. After the title page, every next call runs
 * the package's install checker first. Once refused_ is set, next does nothing and only the end
 * button stays enabled.
 */
#include "installer/core/PageFlow.h"

#include <QFile>
#include <QFileInfo>

#include "installer/core/StrOp.h"
#include "platform/file/readfile.h"
#include "platform/text/cp932.h"

namespace kv::setup {
namespace {
// The text of a package file, or (`refused`) the message that it cannot be read or holds bytes
// that are no text.
QString readText(const QString& path, bool& refused) {
    // refused starts true so that every early return reports a refusal; only fully decoded text
    // clears it.
    refused = true;
    // Any failure of the bounded read (kListLimit) returns the message built from its reason
    // instead of text.
    const kv::file::ReadResult read = kv::file::ReadWhole(path, kv::file::kListLimit);
    if (!read.ok()) return kv::file::UnreadableFileText(path, read.reason);
    QString text;
    // badLine receives the line that failed to decode, which the refusal message names.
    if (int badLine = 0; !kv::text::decodeText(read.bytes, text, badLine)) return kv::text::RefusedFileText(path, badLine);
    refused = false;
    return text;
}

// Something is there by that name: a folder, a device or a pipe in a file's place is refused
// when read, never taken for no file.
bool Present(const QString& path) {
    const QFileInfo fi(path);
    // isSymLink catches a dangling link, which exists() reports as absent because it follows the
    // link.
    return fi.exists() || fi.isSymLink();
}
}  // namespace

PageFlow::PageFlow(Session& session) : s_(session) {}

void PageFlow::begin() {
    // A start error shows the main page with the start button disabled and sets refused_, so any
    // later next returns None.
    if (!s_.error.isEmpty()) {
        state_.message = s_.error;
        state_.eventCaption = QStringLiteral("処理開始(&S)");
        state_.endCaption = QStringLiteral("終了(&E)");
        state_.eventEnabled = false;
        state_.endEnabled = true;
        state_.page = Page::Main;
        refused_ = true;
        return;
    }
    state_.message = s_.topMessage;
    if (s_.uninstallMode()) {
        // With every flag cleared, the first next runs the checker and then returns Uninstall.
        titlePending_ = eulaPending_ = readmePending_ = mainPending_ = false;
        state_.page = Page::Main;
        state_.eventCaption = s_.unSetupString + QStringLiteral("開始(&S)");
        state_.endCaption = s_.unSetupString + QStringLiteral("終了(&E)");
        state_.eventEnabled = state_.endEnabled = true;
        return;
    }
    next();  // the title page
}

void PageFlow::refuse(const QString&) {
    // Unlike the error path in begin, the page and its message stay as they are; the text argument
    // is ignored.
    refused_ = true;
    state_.eventEnabled = false;
    state_.endEnabled = true;
}

bool PageFlow::runChecker() {
    const QString checker = s_.desc.readString(QStringLiteral("Extend"), QStringLiteral("InstallChecker"), {});
    // If no checker is named, or its file is missing, the run continues unchecked.
    if (checker.isEmpty() || !QFileInfo(s_.packageFile(checker)).isFile()) return true;
    OpsContext& c = *s_.ctx;
    const QString result = c.folders.win + QStringLiteral("TVRESULT.INI");
    // A result left by an earlier run must not speak for this one.
    if (QFileInfo::exists(result)) DeleteOneFile(c, result);
    // The checker's exit code is ignored; only the result file it leaves decides.
    RunProgram(c, s_.packageFile(checker), {}, true);
    const kv::ini::IniFile ini(result);
    const QString verdict = ini.readString(QStringLiteral("CheckResult"), QStringLiteral("Result"), {});
    const QString ss = s_.setupString;
    // This default message is used when the result file gives none.
    QString message = ini.readString(QStringLiteral("CheckResult"), QStringLiteral("Message"),
                                     ss + QStringLiteral("チェック機能により、") + ss + QStringLiteral("は続行不可能と判断されました。\r\n") +
                                         QStringLiteral("詳細については、プログラム配布者へご確認ください。\r\n") + ss +
                                         QStringLiteral("を続行することはできません。"));
    message = ReplaceText(message, QStringLiteral("<改行>"), QStringLiteral("\r\n"));
    // The result is deleted again so that this verdict cannot answer for a later run.
    if (QFileInfo::exists(result)) DeleteOneFile(c, result);
    // Anything other than exactly ContinueInstall refuses, including a missing result file or a
    // missing Result key.
    if (verdict == QLatin1String("ContinueInstall")) return true;
    c.ask(message, QStringLiteral("警告"), kMbIconExclamation);
    refuse();
    return false;
}

void PageFlow::showMain() {
    state_.page = Page::Main;
    state_.licence = state_.licenceBox = false;
    state_.eventCaption = s_.setupString + QStringLiteral("開始(&S)");
    state_.endCaption = s_.setupString + QStringLiteral("終了(&E)");
    state_.eventEnabled = state_.endEnabled = true;
}

PageFlow::Action PageFlow::next(const QString& chosenFolder) {
    if (refused_) return Action::None;
    const QString ss = s_.setupString;
    if (titlePending_) {
        titlePending_ = false;
        state_.page = Page::Title;
        state_.titleMessage = s_.welcomeText();
        state_.eventCaption = ss + QStringLiteral("続行(&C)");
        state_.endCaption = ss + QStringLiteral("終了(&E)");
        state_.eventEnabled = state_.endEnabled = true;
        return Action::None;
    }
    if (!runChecker()) return Action::None;
    // Cleared so that a licence page shown earlier no longer affects setLicenceRead or
    // endNeedsQuestion.
    state_.licence = state_.licenceBox = false;
    if (eulaPending_) {
        eulaPending_ = false;
        const QString file = s_.desc.readString(QStringLiteral("EULA"), QStringLiteral("File"), {});
        // An unnamed or absent licence file skips straight to the readme; Present makes a folder
        // in its place fail the read instead of being skipped.
        if (!file.isEmpty() && Present(s_.packageFile(file))) {
            bool refused = false;
            const QString text = readText(s_.packageFile(file), refused);
            if (refused) {
                // Terms that cannot be read whole are never shown altered to be agreed to.
                state_.page = Page::Main;
                state_.message = text + QStringLiteral("\r\n\r\n使用許諾契約書を読めないため、") + ss + QStringLiteral("を続行できません。");
                state_.eventCaption = ss + QStringLiteral("続行(&C)");
                state_.endCaption = ss + QStringLiteral("終了(&E)");
                state_.eventEnabled = false;
                state_.endEnabled = true;
                refused_ = true;
                return Action::None;
            }
            state_.page = Page::Text;
            state_.licence = true;
            state_.frameCaption = QStringLiteral("使用許諾契約書");
            state_.text = text;
            state_.scrollBars = s_.desc.readString(QStringLiteral("EULA"), QStringLiteral("ScrollBars"), QStringLiteral("ssVertical"));
            state_.eventCaption = QStringLiteral("同意する(&A)");
            state_.endCaption = QStringLiteral("同意しない(&N)");
            // The box is shown unless CheckBox is Hide; while it is shown, the agree button stays
            // disabled until setLicenceRead(true).
            state_.licenceBox = s_.desc.readString(QStringLiteral("EULA"), QStringLiteral("CheckBox"), {}) != QLatin1String("Hide");
            state_.eventEnabled = !state_.licenceBox;
            state_.endEnabled = true;
            return Action::None;
        }
    }
    if (readmePending_) {
        readmePending_ = false;
        const QString file = s_.desc.readString(QStringLiteral("Readme"), QStringLiteral("File"), {});
        if (!file.isEmpty() && Present(s_.packageFile(file))) {
            state_.page = Page::Text;
            state_.frameCaption = s_.desc.readString(QStringLiteral("Readme"), QStringLiteral("Title"), {});
            // A readme that cannot be read says so in its place; the installation needs none.
            bool refused = false;
            // The refusal flag is ignored here: the error text is shown in the readme's place.
            state_.text = readText(s_.packageFile(file), refused);
            state_.scrollBars = s_.desc.readString(QStringLiteral("Readme"), QStringLiteral("ScrollBars"), QStringLiteral("ssVertical"));
            state_.eventCaption = ss + QStringLiteral("続行(&C)");
            state_.endCaption = ss + QStringLiteral("終了(&E)");
            state_.eventEnabled = state_.endEnabled = true;
            return Action::None;
        }
    }
    if (mainPending_) {
        mainPending_ = false;
        showMain();
        return Action::None;
    }
    // Uninstalling needs no folder check.
    if (s_.uninstallMode()) return Action::Uninstall;
    const QString problem = s_.folderProblem(chosenFolder);
    // An unacceptable folder is explained in a dialog and the main page stays; since every flag is
    // already spent, the next click checks the folder again.
    if (!problem.isEmpty()) {
        s_.ctx->ask(problem, ss + QStringLiteral("フォルダの確認"), kMbIconExclamation);
        return Action::None;
    }
    return Action::Install;
}

void PageFlow::setLicenceRead(bool read) {
    // The box only matters on the licence page with the box shown; other calls change nothing.
    if (state_.licence && state_.licenceBox) state_.eventEnabled = read;
}

bool PageFlow::endNeedsQuestion() const {
    // No question is asked after a refusal, on the licence page (where the end button means
    // declining), or while the start button is disabled.
    return !refused_ && !state_.licence && state_.eventEnabled;
}

}  // namespace kv::setup
