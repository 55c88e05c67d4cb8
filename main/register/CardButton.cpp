/*
 * Runs the people screen's card button without a window. MakeCardsOf fills each missing dependency
 * with a local default and builds the sheet through MakeCardSheet, with hooks that write lines
 * prefixed by LogTimePrefix(). It then tries to open the written workbook and logs every person
 * left out. NotOpenedText and LeftOutText turn that outcome into the texts the screen shows.
 */
#include "main/register/CardButton.h"

#include <QDir>
#include <QFileInfo>

#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"

namespace kp {

namespace {

void Log(const QString& text) { WriteLog(LogTimePrefix() + text); }

}  // namespace

CardButtonOutcome MakeCardsOf(const std::vector<CardPerson>& people, const QString& name1, const QString& name2,
                              const CardButtonDeps& deps) {
    // Both defaults live on this call's stack, so the references below stay valid through the
    // build and the open; they are made even when deps bring their own.
    KodrixBarcodeSource kodrix;
    DesktopOpener desktop;
    BarcodeSource& barcodes = deps.barcodes ? *deps.barcodes : kodrix;
    FileOpener& opener = deps.opener ? *deps.opener : desktop;

    CardSheetHooks hooks;
    hooks.log = Log;
    hooks.now = [] { return Now(); };
    hooks.progress = deps.progress;
    CardButtonOutcome outcome;
    outcome.sheet = MakeCardSheet(CardSheetInput{people, name1, name2}, barcodes,
                                  deps.folder.isEmpty() ? DefaultCardSheetFolder() : deps.folder, hooks);
    // A failed build returns with opened still false, and its left-out people are not logged here.
    if (!outcome.sheet.ok) return outcome;
    outcome.opened = opener.open(outcome.sheet.path);
    if (!outcome.opened) Log(QStringLiteral("ｶｰﾄﾞ作成 シートを開くプログラムがありません ") + outcome.sheet.path);
    for (const CardLeftOut& p : outcome.sheet.leftOut)
        Log(QStringLiteral("ｶｰﾄﾞ作成 対象外 %1 %2：%3").arg(p.id, p.name, p.reason) +
            (p.detail.isEmpty() ? QString() : QStringLiteral(" (") + p.detail + QLatin1Char(')')));
    return outcome;
}

QString NotOpenedText(const QString& path) {
    const QFileInfo sheet(path);
    return QStringLiteral("カードのシートを保存しました。\r\nフォルダ：%1\r\nファイル：%2\r\n"
                          "このコンピューターには .xlsx ファイルを開くプログラムがないため、シートを開けませんでした。"
                          "表計算ソフトでこのファイルを開いて印刷してください。")
        .arg(QDir::toNativeSeparators(sheet.absolutePath()), sheet.fileName());
}

QString LeftOutText(const std::vector<CardLeftOut>& leftOut) {
    if (leftOut.empty()) return {};
    QStringList lines;
    for (const CardLeftOut& p : leftOut) lines << QStringLiteral("%1 %2：%3").arg(p.id, p.name, p.reason);
    return QStringLiteral("次の人は ID をバーコードにできないため、カードを作成しませんでした。\r\n") +
           ShownAtMost(lines, 20).join(QStringLiteral("\r\n"));
}

}  // namespace kp
