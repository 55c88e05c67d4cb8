#include "main/register/CardButton.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <memory>

#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/Database.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"

namespace kp {

namespace {

void Log(const QString& text) { WriteLog(LogTimePrefix() + text); }

CardSheetResult Fail(CardSheetResult result, QWidget* parent) {
    MsgError(UserFailure(result.error, result.detail.isEmpty() ? result.error : result.detail), parent);
    return result;
}

// The people who got no card: each in the daily log, and at most a box's worth on screen.
void TellLeftOut(const std::vector<CardLeftOut>& leftOut, QWidget* parent) {
    if (leftOut.empty()) return;
    QStringList lines;
    for (const CardLeftOut& p : leftOut) {
        const QString line = QStringLiteral("%1 %2：%3").arg(p.id, p.name, p.reason);
        Log(QStringLiteral("ｶｰﾄﾞ作成 対象外 ") + line + (p.detail.isEmpty() ? QString() : QStringLiteral(" (") + p.detail + QLatin1Char(')')));
        lines << line;
    }
    MsgBox(QStringLiteral("次の人は ID をバーコードにできないため、カードを作成しませんでした。\r\n") +
               ShownAtMost(lines, 20).join(QStringLiteral("\r\n")),
           MsgButtons::Ok, parent);
}

}  // namespace

CardSheetResult CardButtonClicked(const std::vector<CardPerson>& people, const CardButtonDeps& deps) {
    Log(QStringLiteral("ｶｰﾄﾞ作成ﾎﾞﾀﾝが押されました"));
    CardSheetInput input{people, {}, {}};
    try {
        const Settings settings = Settings::Load();
        input.name1 = settings.name1();
        input.name2 = settings.name2();
    } catch (const std::exception& e) {
        return Fail({false, {}, QStringLiteral("基本設定の名称を読めません。"), QString::fromUtf8(e.what()), {}}, deps.parent);
    }
    Log(QStringLiteral("名称等DBより取得しました"));

    KodrixBarcodeSource kodrix;
    DesktopOpener desktop;
    BarcodeSource& barcodes = deps.barcodes ? *deps.barcodes : kodrix;
    FileOpener& opener = deps.opener ? *deps.opener : desktop;

    CardSheetHooks hooks;
    hooks.log = Log;
    hooks.now = [] { return Now(); };
    std::unique_ptr<QProgressDialog> window;
    if (deps.progress) {
        hooks.progress = deps.progress;
    } else {
        window = std::make_unique<QProgressDialog>(deps.parent);
        window->setWindowModality(Qt::WindowModal);
        window->setCancelButton(nullptr);
        window->setMinimumDuration(0);
        window->setAutoClose(false);
        window->setAutoReset(false);
        window->setMaximum(int(people.size()));
        window->show();
        hooks.progress = [w = window.get()](int done, int total) {
            w->setMaximum(total);
            w->setLabelText(QStringLiteral("カードを作成しています (%1 / %2)").arg(done).arg(total));
            w->setValue(done);
        };
    }
    CardSheetResult result =
        MakeCardSheet(input, barcodes, deps.folder.isEmpty() ? DefaultCardSheetFolder() : deps.folder, hooks);
    window.reset();
    if (!result.ok) return Fail(result, deps.parent);
    if (!opener.open(result.path)) {
        // The sheet is whole on the disk: where it is matters more than the failure to open it.
        const QFileInfo sheet(result.path);
        Log(QStringLiteral("ｶｰﾄﾞ作成 シートを開くプログラムがありません ") + result.path);
        MsgBox(QStringLiteral("カードのシートを保存しました。\r\nフォルダ：%1\r\nファイル：%2\r\n"
                              "このコンピューターには .xlsx ファイルを開くプログラムがないため、シートを開けませんでした。"
                              "表計算ソフトでこのファイルを開いて印刷してください。")
                   .arg(QDir::toNativeSeparators(sheet.absolutePath()), sheet.fileName()),
               MsgButtons::Ok, deps.parent);
    }
    TellLeftOut(result.leftOut, deps.parent);
    return result;
}

}  // namespace kp
