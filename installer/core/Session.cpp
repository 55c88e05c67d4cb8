#include "installer/core/Session.h"

#include <unistd.h>

#include <cstdlib>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "installer/core/MadeNote.h"
#include "installer/core/Pending.h"
#include "installer/core/StrOp.h"
#include "installer/core/WorkFolders.h"
#include "platform/file/readfile.h"
#include "platform/file/wholefile.h"
#include "platform/text/cp932.h"

namespace kv::setup {

static const QString kCrlf = QStringLiteral("\r\n");

QString KeptRecordFile(const Folders& folders, const QString& record) {
    const QString real = Guard::resolve(record, true);
    return folders.win + QStringLiteral("UNSETUP-") +
           QString::fromLatin1(QCryptographicHash::hash(real.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)) +
           QStringLiteral(".INI");
}

bool RecordFileIsWhole(const QString& path) {
    const kv::file::ReadResult read = kv::file::ReadWhole(path, kv::ini::IniFile::kMaxFileBytes);
    return !read.ok() || RecordIsWhole(read.bytes);
}

QString UninstallCommand(const Folders& folders, const QString& record) {
    return folders.win + QStringLiteral("UNTAVSET.EXE \"") + record + '"';
}

Session::Session(const QStringList& args, const QString& program)
    : Session(args, program, Folders::detect(QFileInfo(program).absolutePath())) {}

Session::Session(const QStringList& args, const QString& program, const Folders& folders) : programFile(program) {
    argPath = args.value(0);
    setupMode = QFileInfo(argPath).fileName() == QLatin1String("UNSETUP.INI") ? QStringLiteral("UNSETUP")
                                                                              : QStringLiteral("SETUP");
    osName = QSysInfo::prettyProductName();
    ctx = std::make_unique<OpsContext>(folders);
    ctx->uninstallMode = uninstallMode();
}

Session::~Session() { cleanup(); }

QString Session::packageFile(const QString& relative) const {
    return folders().source + RemovePathDelim(QString(relative).replace('\\', '/'), 'T');
}

bool Session::start() {
    Folders& f = folders();
    // The run's own work folder, in the user's own folder, which no one else may enter: another
    // user could otherwise rename a work folder away and put one holding their own program in
    // its place. The lock is held, so the work folders found there are those of runs that were
    // killed: they go.
    QString why;
    const int workFolders = OpenWorkFolders(f, &why);
    if (workFolders < 0) {
        error += QStringLiteral("【致命的エラー → 作業フォルダ作成失敗】") + kCrlf + why + kCrlf;
        error += kCrlf + QStringLiteral("処理は続行できません。");
        return false;
    }
    for (const QString& name : QDir(f.work).entryList({QStringLiteral("TVTMP*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        DeleteOneFile(*ctx, f.work + name);
    ctx->workFolder = MakeRunFolder(f, workFolders);
    ::close(workFolders);
    QString original;
    const kv::file::ReadResult read = readDescription(&original);
    if (ctx->workFolder.isEmpty()) {
        error += QStringLiteral("【致命的エラー → 作業フォルダ作成失敗】") + kCrlf;
    } else {
        // The installation keeps its own program as the uninstaller.
        if (!uninstallMode()) CopyOneFile(*ctx, programFile, ctx->workFolder + QStringLiteral("SETUPB.EXE"));
        descriptionCopy = ctx->workFolder + (uninstallMode() ? QStringLiteral("UNSETUP.INI") : QStringLiteral("SETUP.INI"));
        // The copy holds the bytes that were read: the name is not read a second time.
        kv::file::WholeFile copy(descriptionCopy, kv::file::Access::OwnerOnly);
        if (read.ok() && !(copy.open() && copy.write(read.bytes) && copy.commit())) {
            // What was read is there; only its copy is missing, so nothing is taken as done.
            error += QStringLiteral("【致命的エラー → iniファイル読み込み失敗】") + kCrlf;
            error += QStringLiteral("ファイル「%1」を作業フォルダにコピーできません: ").arg(QDir::toNativeSeparators(original)) +
                     ErrorText(copy.errorNumber() ? ErrorFromErrno(copy.errorNumber()) : kAccessDenied);
            if (copy.diskFull()) error += QStringLiteral("ディスクの空き容量が足りません。不要なファイルを削除するなどして空き容量を増やしてください。") + kCrlf;
        } else if (uninstallMode() && read.missing() && !QFileInfo::exists(QFileInfo(argPath).path())) {
            // Killed in its last steps: only the installer's own folder may be left to tidy.
            TidyInstallerFolder(*ctx);
            error += QStringLiteral("【") + argPath + QStringLiteral(" はありません → ") +
                     QStringLiteral("アンインストールはすでに完了しています】") + kCrlf;
        } else if (!QFileInfo::exists(descriptionCopy)) {
            error += QStringLiteral("【致命的エラー → iniファイル読み込み失敗】") + kCrlf;
            error += QStringLiteral("ファイル「%1」を読み込めません: %2。")
                         .arg(QDir::toNativeSeparators(original), read.ok() ? QStringLiteral("作業フォルダにコピーできません") : read.reason) +
                     kCrlf;
        }
    }
    if (!error.isEmpty()) {
        error += kCrlf + QStringLiteral("処理は続行できません。");
        return false;
    }
    // A description that cannot be read or whose bytes are no text would run on nothing or on
    // replacement characters (names of folders and files among them): nothing is done. Nor with
    // a package list that cannot be read: it names the folder of each installation, so a run
    // would install a program twice or leave its entry behind, and the installer's folders would
    // be tidied away with the list. Nor with a registry hive that cannot be read: it holds the
    // uninstall entries and the shared counts, which a run would lose by replacing it.
    const QString packages = f.win + QStringLiteral("TAVPKGS.INI");
    QString refusal;
    if (desc.load(descriptionCopy); desc.refused())
        refusal = desc.refusedLine() > 0 ? kv::text::RefusedFileText(original, desc.refusedLine()) : desc.refusalText();
    if (refusal.isEmpty())
        if (const kv::ini::IniFile list(packages); list.refused()) refusal = list.refusalText();
    if (refusal.isEmpty()) refusal = ctx->registry.refusalText();
    // A record is taken only whole: one cut short would have the uninstallation take what is left
    // for all it made. It is refused, named, and left as it is, before anything is removed.
    if (refusal.isEmpty() && uninstallMode() && !RecordIsWhole(read.bytes))
        refusal = kv::file::UnreadableFileText(original, RecordCutText()) + kCrlf +
                  QStringLiteral("記録に書かれたものだけを削除するため、何も削除せずに中止します。記録を元に戻してから、もう一度同じコマンドを実行してください。");
    if (!refusal.isEmpty()) {
        error = refusal + kCrlf + kCrlf + QStringLiteral("処理は続行できません。");
        return false;
    }
    setupString = desc.readString(QStringLiteral("Extend"), QStringLiteral("SetupString"), QStringLiteral("インストール"));
    unSetupString = desc.readString(QStringLiteral("Extend"), QStringLiteral("UnSetupString"), QStringLiteral("アンインストール"));
    const QString c1 = desc.readString(QStringLiteral("Title"), QStringLiteral("CopyRight1"), {});
    const QString c2 = desc.readString(QStringLiteral("Title"), QStringLiteral("CopyRight2"), {});
    credits = c1.isEmpty() && c2.isEmpty() ? QStringLiteral("Tavsetplus\r\nKelvara installer for freedesktop systems") : c1 + kCrlf + c2;
    setupSpeed = std::max(1, desc.readInteger(QStringLiteral("Extend"), QStringLiteral("SetupSpeed"), 350));
    titleSetup = desc.readString(QStringLiteral("Title"), QStringLiteral("Setup"), QStringLiteral("Tavset"));
    titleUnSetup = desc.readString(QStringLiteral("Title"), QStringLiteral("UnSetup"), titleSetup);
    programId = desc.readString(QStringLiteral("ProgramID"), QStringLiteral("ID"), {});
    enabled = desc.readString(QStringLiteral("Extend"), QStringLiteral("Enabled"), {}) != QLatin1String("False");

    if (!uninstallMode()) {
        folder = AsFolder(f.expand(resolveDefaultFolder()));
        auto select = [&](Choice& c) { c.ticked = true; c.enabled = enabled; };
        for (int n = 1; !desc.readString(QStringLiteral("ShortCut"), QStringLiteral("Make%1").arg(n), {}).isEmpty(); ++n) {
            const QString name = desc.readString(QStringLiteral("ShortCut"), QStringLiteral("Name%1").arg(n), QStringLiteral("Default"));
            if (name.contains(QLatin1String("Dsk)"), Qt::CaseInsensitive)) select(desktop);
            if (name.contains(QLatin1String("Sta)"), Qt::CaseInsensitive) || name == QLatin1String("Default")) select(startMenu);
            if (name.contains(QLatin1String("Sup)"), Qt::CaseInsensitive)) select(startUp);
            if (name.contains(QLatin1String("Sen)"), Qt::CaseInsensitive)) select(sendTo);
        }
        desktop.caption = QStringLiteral("デスクトップ");
        startMenu.caption = QStringLiteral("スタートメニュー");
        startUp.caption = QStringLiteral("スタートアップ");
        sendTo.caption = QStringLiteral("送る");
        for (int n = 1; n <= 5; ++n)
            topMessage += desc.readString(QStringLiteral("TopMessage"), QStringLiteral("Message%1").arg(n), {}) + kCrlf;
        if (topMessage == kCrlf.repeated(5)) topMessage = setupString + QStringLiteral("を行います。") + kCrlf;
    } else {
        folder = desc.readString(QStringLiteral("SetupFolder"), QStringLiteral("Folder"), {});
        if (!folder.isEmpty()) folder = AsFolder(folder);
        const QString problem = recordProblem();
        if (!problem.isEmpty()) {
            error = problem + kCrlf + kCrlf + QStringLiteral("処理は続行できません。");
            return false;
        }
        topMessage = unSetupString + QStringLiteral("を行います。") + kCrlf + kCrlf + QStringLiteral("開始するには、「") +
                     unSetupString + QStringLiteral("開始(S)」を選択してください。") + kCrlf;
        const QString box = desc.readString(QStringLiteral("UnSetupOption"), QStringLiteral("CheckBox"), QStringLiteral("0,0,0,0"));
        if (box == QLatin1String("DeleteAll")) {
            deleteAll = true;
            desktop = {unSetupString + QStringLiteral("フォルダ以下の全ファイル・フォルダ"), true, true, true};
            startMenu.visible = startUp.visible = sendTo.visible = false;
        } else {
            desktop = {QStringLiteral("*.INIファイル"), box.mid(0, 1) == QLatin1String("1"), true, true};
            startMenu = {QStringLiteral("*.GIDファイル"), box.mid(2, 1) == QLatin1String("1"), true, true};
            startUp = {QString(), box.mid(4, 1) == QLatin1String("1"), false, true};
            sendTo = {QString(), box.mid(6, 1) == QLatin1String("1"), false, true};
        }
    }
    return true;
}

// The description (or the record) read once, within the limit of its kind, and looked at first:
// one that cannot be read (too large, a folder, a device or a pipe in its place) is named with the
// reason. An uninstallation killed after its record went is finished by the copy it kept.
kv::file::ReadResult Session::readDescription(QString* original) const {
    *original = uninstallMode() ? argPath : folders().source + QStringLiteral("SETUP.INI");
    kv::file::ReadResult read;
    const QString kept = KeptRecordFile(folders(), argPath);
    if (uninstallMode() && !QFileInfo(*original).isFile() && (QFileInfo::exists(kept) || QFileInfo(kept).isSymLink())) {
        *original = kept;
        read = ReadOwnFile(kept);
    } else {
        read = kv::file::ReadWhole(*original, kv::ini::IniFile::kMaxFileBytes);
    }
    return read;
}

QString Session::resolveDefaultFolder() const {
    QString result = desc.readString(QStringLiteral("DefaultFolder"), QStringLiteral("Folder"), QStringLiteral("(Prg)\\"));
    const QString pkgs = folders().win + QStringLiteral("TAVPKGS.INI");
    if (!programId.isEmpty()) {
        const QString earlier = kv::ini::IniFile(pkgs).readString(programId, QStringLiteral("Folder"), {});
        if (!earlier.isEmpty()) result = earlier;
    }
    const QString refer = desc.readString(QStringLiteral("DefaultFolder"), QStringLiteral("ReferRegistry"), {});
    if (!refer.isEmpty()) {
        const RegKey k = SplitRegKey(GetField(refer, ',', 1));
        const auto v = ctx->registry.value(k.root, k.key, refer.section(',', 1));
        if (v && !v->text.isEmpty()) result = v->text;
    }
    const QString ini = folders().expand(desc.readString(QStringLiteral("DefaultFolder"), QStringLiteral("ReferIniFile"), {}));
    if (!ini.isEmpty()) {
        const QString v = kv::ini::IniFile(GetField(ini, ',', 3)).readString(GetField(ini, ',', 1), GetField(ini, ',', 2), {});
        if (!v.isEmpty()) result = v;
    }
    return result;
}

QString Session::checkTarget(const QString& value, QString* title) const {
    if (value.contains(QLatin1String("IDCheck"), Qt::CaseInsensitive)) {
        const QString id = GetField(value, ':', 2);
        const QString f = kv::ini::IniFile(folders().win + QStringLiteral("TAVPKGS.INI")).readString(id, QStringLiteral("Folder"), {});
        if (f.isEmpty()) return {};
        *title = kv::ini::IniFile(AsFolder(f) + QStringLiteral("UNSETUP.INI"))
                     .readString(QStringLiteral("Title"), QStringLiteral("UnSetup"), QStringLiteral("不明なタイトル"));
        return QStringLiteral("ID");
    }
    // "NoData" (the default) means no check.
    if (value.isEmpty() || value == QLatin1String("NoData")) return {};
    const QString file = folder + RemovePathDelim(QString(value).replace('\\', '/'), 'T');
    return QFileInfo(file).isFile() ? QStringLiteral("FILE") : QString();
}

// The folder of an installation of the same program elsewhere that is still there, or empty;
// *unfinished when it has no record yet but its run noted what it made (killed, or its record
// could not be written): it is there all the same.
QString Session::installedElsewhere(const QString& chosen, bool* unfinished) const {
    *unfinished = false;
    if (programId.isEmpty()) return {};
    const QString earlier = kv::ini::IniFile(folders().win + QStringLiteral("TAVPKGS.INI")).readString(programId, QStringLiteral("Folder"), {});
    if (earlier.isEmpty()) return {};
    const QString real = Guard::resolve(AsFolder(earlier), true);
    if (!QFileInfo(AsFolder(earlier) + QStringLiteral("UNSETUP.INI")).isFile()) {
        if (!QFileInfo::exists(MadeNote(folders(), real).file())) return {};
        *unfinished = true;
    }
    if (real == Guard::resolve(AsFolder(chosen), true)) return {};
    return AsFolder(earlier);
}

QString Session::folderProblem(const QString& typed) const {
    const QString chosen = ExpandHome(typed, folders().home);
    const int why = ctx->guard.checkInstallFolder(chosen);
    const QString ss = setupString;
    if (why == kOk) {
        // The record of an earlier installation into this folder is carried into the new one and
        // then replaced: one that cannot be read would be replaced by a record that knows
        // nothing of what the earlier installation made.
        QString real;
        Guard::realPath(chosen, &real);
        const QString record = AsFolder(real) + QStringLiteral("UNSETUP.INI");
        // Only a file can be a record (a folder in its place is none, and the run's write of the
        // record fails); one too large to read is refused as one of bytes that are no text is.
        if (const kv::ini::IniFile earlier(QFileInfo(record).isFile() ? record : QString()); earlier.refused() || !RecordFileIsWhole(record))
            return (earlier.refused() ? earlier.refusalText() : kv::file::UnreadableFileText(record, RecordCutText())) + kCrlf + kCrlf + QStringLiteral("このファイルは、このフォルダに以前") + ss +
                   QStringLiteral("したときの") + unSetupString + QStringLiteral("情報です。読めないまま") + ss +
                   QStringLiteral("すると、以前に") + ss + QStringLiteral("したものを") + unSetupString +
                   QStringLiteral("できなくなります。") + kCrlf + QStringLiteral("ファイルを元に戻すか、別のフォルダを指定してください。");
        // One installation of a program per user: the package list, the uninstall entry and the
        // bus service name one folder.
        bool unfinished = false;
        const QString first = installedElsewhere(real, &unfinished);
        if (first.isEmpty()) return {};
        if (unfinished)
            return chosen + kCrlf + kCrlf + QStringLiteral("このプログラムは、次のフォルダへの") + ss + QStringLiteral("が完了していません。") + kCrlf +
                   QStringLiteral("　") + first + kCrlf + kCrlf + QStringLiteral("別のフォルダにもう一つ") + ss + QStringLiteral("することはできません。") +
                   QStringLiteral("同じフォルダを指定して、もう一度") + ss + QStringLiteral("を実行し、完了させてください。");
        return chosen + kCrlf + kCrlf + QStringLiteral("このプログラムは、すでに次のフォルダに") + ss + QStringLiteral("されています。") + kCrlf +
               QStringLiteral("　") + first + kCrlf + kCrlf + QStringLiteral("別のフォルダにもう一つ") + ss + QStringLiteral("することはできません。") +
               QStringLiteral("同じフォルダを指定するか、先に次のコマンドで") + unSetupString + QStringLiteral("してください。") + kCrlf +
               QStringLiteral("　") + UninstallCommand(folders(), first + QStringLiteral("UNSETUP.INI"));
    }
    QString reason;
    if (why == kBadFolderName)
        reason = QStringLiteral("フォルダ名に「,」(カンマ)や「\"」(二重引用符)、改行などの制御文字を含むフォルダには、") + ss + QStringLiteral("できません。");
    else if (why == kUnsafeFolder)
        reason = QStringLiteral("ほかのユーザーが所有するフォルダや、ほかのユーザーも書き込めるフォルダ(その中も)には、") + ss +
                 QStringLiteral("できません。ほかのユーザーが、") + ss + QStringLiteral("したプログラムを置き換えたり、") + unSetupString +
                 QStringLiteral("のときにほかのファイルを削除させたりできるためです。");
    else if (why == kForeignLink)
        reason = QStringLiteral("ほかのユーザーのシンボリックリンクを通るフォルダには、") + ss + QStringLiteral("できません。ほかのユーザーが、") +
                 QStringLiteral("リンク先を変えて、") + ss + QStringLiteral("したプログラムを置き換えたり、") + unSetupString +
                 QStringLiteral("のときにほかのファイルを削除させたりできるためです。");
    else if (why == kHomeShorthand)
        reason = QStringLiteral("「~」で始まるフォルダは、「~/」(ホームフォルダの中)のほかは指定できません。");
    else
        reason = QStringLiteral("ホームフォルダ、システムのフォルダ、デスクトップやメニューなどの特別なフォルダ、それらを含むフォルダ、"
                                "ほかのユーザーのフォルダには、") + ss + QStringLiteral("できません。");
    return chosen + kCrlf + kCrlf + reason + kCrlf + QStringLiteral("別のフォルダを指定してください。");
}

QString Session::recordProblem() const {
    if (folder.isEmpty()) return {};  // the run reports a record without a folder
    const QString us = unSetupString;
    const int why = ctx->guard.checkInstallFolder(folder);
    if (why == kBadFolderName)
        return QStringLiteral("【致命的エラー → ") + us + QStringLiteral("フォルダ ") + folder +
               QStringLiteral(" の名前に「,」や「\"」、制御文字が含まれています】");
    if (why == kUnsafeFolder || why == kForeignLink)
        return QStringLiteral("【致命的エラー → ") + us + QStringLiteral("フォルダ ") + folder +
               QStringLiteral(" は、ほかのユーザーが所有するか書き込めるフォルダ、またはその中にあります】");
    if (why != kOk)
        return QStringLiteral("【致命的エラー → ") + us + QStringLiteral("フォルダ ") + folder +
               QStringLiteral(" は、ホームやシステムのフォルダなど保護されたフォルダか、それを含むフォルダです】");
    // A record lies in the folder it names: a record that names another folder was edited.
    if (Guard::resolve(QFileInfo(argPath).absolutePath(), true) != Guard::resolve(folder, true))
        return QStringLiteral("【致命的エラー → 記録 ") + argPath + QStringLiteral(" は、記録された") + us + QStringLiteral("フォルダ ") +
               folder + QStringLiteral(" の中にありません】");
    return {};
}

QList<Session::Check> Session::installChecks() const {
    QList<Check> out;
    const QString ss = setupString, us = unSetupString;
    // Installations are per user: an installation as root would be root's alone.
    if (folders().admin) {
        QString perUser = folder;
        if (perUser.startsWith(folders().home + '/')) perUser = '~' + perUser.mid(folders().home.size());
        const QString program = desc.readString(QStringLiteral("Title"), QStringLiteral("Program"), QStringLiteral("このプログラム"));
        out.push_back({QStringLiteral("root(管理者)としての") + ss + QStringLiteral("はできません。") + kCrlf + program +
                           QStringLiteral(" は、使うユーザーごとに") + ss + QStringLiteral("します。") + kCrlf +
                           QStringLiteral("使うユーザーでログインし、そのユーザーとして次のプログラムを実行してください。") + kCrlf + kCrlf +
                           QStringLiteral("　") + programFile + kCrlf + kCrlf + ss + QStringLiteral("先は、各ユーザーの ") + perUser +
                           QStringLiteral(" です。"),
                       QStringLiteral("エラー"), kMbIconStop, true});
        return out;
    }
    const QStringList rejected = desc.readString(QStringLiteral("Extend"), QStringLiteral("RejectOS"), {}).split(',');
    for (const QString& item : rejected)
        if (!item.trimmed().isEmpty() && item.trimmed().compare(osName, Qt::CaseInsensitive) == 0) {
            out.push_back({QStringLiteral("このオペレーティングシステムへの") + ss + QStringLiteral("は、プログラム配布者により認められていません。") + kCrlf +
                               QStringLiteral("詳細については、プログラム配布者へご確認ください。") + kCrlf + ss + QStringLiteral("を続行することはできません。"),
                           QStringLiteral("警告"), kMbIconExclamation, true});
            return out;
        }
    QString title;
    const QString hard = checkTarget(desc.readString(QStringLiteral("Caution"), QStringLiteral("UnInstallCheckEx"), QStringLiteral("NoData")), &title);
    if (hard == QLatin1String("FILE")) {
        out.push_back({QStringLiteral("インストーラはチェック対象プログラムを検出しました。") + kCrlf + ss + QStringLiteral("を続行するためには、前バージョンの") + us +
                           QStringLiteral("を行う必要があります。"), QStringLiteral("エラー"), kMbIconStop, true});
        return out;
    }
    if (hard == QLatin1String("ID")) {
        out.push_back({QStringLiteral("インストーラはチェック対象プログラム識別子を検出しました。") + kCrlf + QStringLiteral("【") + title + QStringLiteral("】") + kCrlf + ss +
                           QStringLiteral("を続行するためには、上記プログラムの") + us + QStringLiteral("を行う必要があります。"),
                       QStringLiteral("エラー"), kMbIconStop, true});
        return out;
    }
    const QString tail = kCrlf + ss + QStringLiteral("はこのまま続行できますが、予期せぬ結果を招く可能性があります。") + kCrlf +
                         QStringLiteral("できる限り中断して、前バージョンの") + us + QStringLiteral("を行うことをお勧めします。");
    const QString soft = checkTarget(desc.readString(QStringLiteral("Caution"), QStringLiteral("UnInstallCheck"), QStringLiteral("NoData")), &title);
    if (soft == QLatin1String("FILE"))
        out.push_back({QStringLiteral("インストーラはチェック対象プログラムを検出しました。") + kCrlf + QStringLiteral("パッケージ配布者は、前バージョンのプログラムの") + us +
                           QStringLiteral("を推奨しています。") + tail, QStringLiteral("警告"), kMbIconExclamation, false});
    else if (soft == QLatin1String("ID"))
        out.push_back({QStringLiteral("インストーラはチェック対象プログラム識別子を検出しました。") + kCrlf + QStringLiteral("【") + title + QStringLiteral("】") + kCrlf +
                           QStringLiteral("パッケージ配布者は、上記プログラムの") + us + QStringLiteral("を推奨しています。") + tail,
                       QStringLiteral("警告"), kMbIconExclamation, false});
    return out;
}

QString Session::welcomeText() const {
    const QString ss = setupString;
    const QString program = desc.readString(QStringLiteral("Title"), QStringLiteral("Program"), {});
    return QStringLiteral("　") + program + ' ' + ss + QStringLiteral("プログラムへようこそ。この") + ss + QStringLiteral("プログラムは、あなたのコンピュータに ") +
           program + QStringLiteral(" を") + ss + QStringLiteral("します。") + kCrlf + kCrlf + QStringLiteral("　") + ss +
           QStringLiteral("を開始する前に、必ず、実行中のほかのプログラムを終了させてください。") + kCrlf + kCrlf + QStringLiteral("　「") + ss +
           QStringLiteral("終了(E)」を選択すると、") + ss + QStringLiteral("を行わずに") + ss + QStringLiteral("プログラムを終了します。") + ss +
           QStringLiteral("を続行する場合は、「") + ss + QStringLiteral("続行(C)」を選択してください。") + kCrlf;
}

void Session::cleanup() {
    if (ctx && !ctx->workFolder.isEmpty()) {
        DeleteOneFile(*ctx, ctx->workFolder);
        ctx->workFolder.clear();
    }
}

}  // namespace kv::setup
