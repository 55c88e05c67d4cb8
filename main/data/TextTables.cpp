#include "main/data/TextTables.h"

#include "main/data/CommonFunction.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include "main/data/Clock.h"
#include "main/data/Database.h"
#include "platform/file/readfile.h"
#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"

namespace kp {
namespace {

QStringList loadTable(const kv::ini::IniFile& ini, const QString& section, QChar letter, int count, int digits) {
    QStringList t;
    t.reserve(count);
    for (int n = 0; n < count; ++n) {
        const QString key = letter + QString::number(n).rightJustified(digits, '0');
        // Whole and exact, whatever its length or characters: a caption cut or turned into "?" on
        // screen would show other text than the file holds.
        t << ini.readString(section, key, QStringLiteral("ERROR"));
    }
    return t;
}

}  // namespace

TextTableSet& LoadedTexts() {
    static TextTableSet tables;
    return tables;
}

namespace {
QString entry(const QStringList& t, int n) { return n >= 0 && n < t.size() ? t[n] : QStringLiteral("ERROR"); }
}  // namespace

QString MsgText(int n) { return entry(LoadedTexts().MsgText, n); }
QString ButtonText(int n) { return entry(LoadedTexts().ButtonText, n); }
QString AppNameText(int n) { return entry(LoadedTexts().AppNameText, n); }
QString MenuText(int n) { return entry(LoadedTexts().MenuText, n); }
QString LabelText(int n) { return entry(LoadedTexts().LabelText, n); }
QStringList ShownAtMost(const QStringList& lines, qsizetype shown, const QString& rest) {
    if (lines.size() <= shown) return lines;
    QStringList out = lines.mid(0, shown);
    out << rest.arg(lines.size() - shown);
    return out;
}

QString MissingFieldText(const QString& caption, bool chosen) {
    const QString need = chosen ? QStringLiteral("「%1」を選択してください。") : QStringLiteral("「%1」を入力してください。");
    return MsgText(0) + QStringLiteral("\r\n") + need.arg(caption);
}

QString BadDateText(const QString& caption, const QString& request) {
    return MsgText(22) + QStringLiteral("\r\n") + QStringLiteral("「%1」には%2").arg(caption, request);
}

QString ErrorText(const QString& reason) { return MsgText(30) + QStringLiteral("\r\n") + reason; }
QString ErrorText(const std::exception& e) { return ErrorText(FailureReason(e)); }
QString UnreadableText(const QString& path, const QString& reason) {
    return ErrorText(QString::fromUtf8("ファイル「%1」を読み込めません: %2。").arg(QDir::toNativeSeparators(path), reason));
}

namespace {

// What the clerk can do about a database failure of this kind; empty for a kind without advice.
QString DbFailureAdvice(const DbError& e) {
    const QFileInfo file(e.file());
    const QString name = QDir::toNativeSeparators(file.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    switch (e.code()) {
    case SQLITE_FULL:
        return QStringLiteral("ディスクがいっぱいのため、データベースに書き込めませんでした。フォルダ %1 のあるディスクの空きを増やしてから、もう一度お試しください。")
            .arg(folder);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("ほかのプログラムがデータベースに書き込んでいるため、待ちきれませんでした。しばらくしてから、もう一度お試しください。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("データベース %1 を開けません。ファイルがあり、フォルダ %2 を読み書きできるか確かめてください。").arg(name, folder);
    case SQLITE_NOTADB:
        return QStringLiteral("%1 はデータベースではないか、壊れているため開けません。バックアップから戻してください。").arg(name);
    case SQLITE_READONLY:
        return QStringLiteral("データベース %1 は読み取り専用のため、書き込めません。ファイルとフォルダ %2 に書き込めるか（読み取り専用のディスクでないか）確かめてください。")
            .arg(name, folder);
    case SQLITE_IOERR:
        return QStringLiteral("ディスクの読み書きに失敗したため、データベース %1 を読み書きできませんでした。ディスクを確かめてください。").arg(name);
    default:
        return {};
    }
}

}  // namespace

QString FailureReason(const std::exception& e) {
    // The reason shown, the technical text beside it in the log.
    const auto logged = [&e](const QString& reason) {
        WriteLog(LogTimePrefix() + reason + QStringLiteral(" (") + QString::fromUtf8(e.what()) + QLatin1Char(')'));
        return reason;
    };
    if (const auto* f = dynamic_cast<const UserFailure*>(&e)) return logged(f->reason);
    const auto* database = dynamic_cast<const DbError*>(&e);
    if (database)
        if (const QString advice = DbFailureAdvice(*database); !advice.isEmpty()) return logged(advice);
    // Nobody can act on a statement's or a file's own text: the screen says what kind of thing
    // failed and where to look, the daily log keeps the text.
    return logged(database ? QString::fromUtf8("データベースを読み書きできませんでした。")
                           : QString::fromUtf8("処理を続けられませんでした。")) +
           QString::fromUtf8("詳しくは日次ログをご覧ください。");
}

QString GetIniValue(const QString& key, const QString& section, const QString& fileName) {
    return kv::ini::GetPrivateProfileString(section, key, QStringLiteral("ERROR"), fileName);
}

namespace {

// The text tables' file read whole: CP932, UTF-8 or UTF-16 after its byte-order mark. A file that
// is there but cannot be read, holds bytes that are no text or shows none of the tables stops the
// start: a program running on "ERROR" would show no caption and no longer know its own markers.
// (No file at all reads as the profile function reads one: every entry "ERROR".)
kv::ini::IniFile ReadTextTables(const QString& path) {
    const auto refuse = [&](const QString& why) {
        throw UserFailure(QString::fromUtf8("表示文字のファイル「%1」を読み込めないため、起動できません。%2")
                              .arg(QDir::toNativeSeparators(path), why),
                          QStringLiteral("text tables %1 unreadable").arg(path));
    };
    const kv::file::ReadResult read = kv::file::ReadWhole(path, kv::file::kIniLimit);
    if (read.missing()) return {};
    if (!read.ok()) refuse(read.reason + QString::fromUtf8("。"));
    const QByteArray& bytes = read.bytes;
    QString text;
    int badLine = 0;
    if (!kv::text::decodeTextOrUtf16(bytes, text, badLine))
        refuse(QString::fromUtf8("%1行目に文字として読めないバイトがあります。").arg(badLine));
    // A byte-order mark further down is where two files were joined: the header after it would
    // read as no header, and its table as "ERROR".
    if (const qsizetype mark = text.indexOf(QChar(0xFEFF)); mark >= 0)
        refuse(QString::fromUtf8("%1行目にバイト順マーク（BOM）があります（ファイルをつなげたときに入ったものです）。取り除いてください。")
                   .arg(kv::text::LineOf(text, mark)));
    kv::ini::IniFile ini;
    ini.setText(path, text);
    const QStringList tables{"MESSAGE", "BUTTON", "APPNAME", "MENU", "LABEL"};
    if (std::none_of(tables.begin(), tables.end(), [&](const QString& t) { return ini.hasSection(t); }))
        refuse(QString::fromUtf8("見出し（[MESSAGE]、[LABEL] など）が一つもありません。"));
    return ini;
}

}  // namespace

void LoadLabelIni() {
    // One read of the file serves all 364 keys; the result is the same as reading each key alone.
    const kv::ini::IniFile ini = ReadTextTables(QDir(ProgramFolder()).filePath(QStringLiteral("Label.ini")));
    TextTableSet& a = LoadedTexts();
    a.MsgText = loadTable(ini, QStringLiteral("MESSAGE"), 'M', 50, 2);
    a.ButtonText = loadTable(ini, QStringLiteral("BUTTON"), 'B', 20, 2);
    a.AppNameText = loadTable(ini, QStringLiteral("APPNAME"), 'A', 3, 2);
    a.MenuText = loadTable(ini, QStringLiteral("MENU"), 'M', 20, 2);
    a.LabelText = loadTable(ini, QStringLiteral("LABEL"), 'L', 271, 3);
}

}  // namespace kp
