/*
 * Sets up the main window around a multiple-document area. At start-up it loads the label texts
 * and reads the site's names and colours from the SYSTEM rows of the Ini table into the shared
 * application state. It then titles the window with the second name.
 */
#include "main/core/FormParent.h"

#include <QMdiArea>

#include "main/core/Catalogue.h"
#include "main/core/CommonFunction.h"
#include "main/core/Define.h"
#include "main/core/TextTables.h"

namespace kp {

FormParent::FormParent(QWidget* parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("FormParent"));
    setCentralWidget(mdi_);
    resize(1024, 720);
}

void FormParent::MDIForm_Load() {
    AppState& a = App();
    a.StopRequested = true;
    LoadLabelIni();
    WriteLog(QString::fromUtf8("iniファイルよりラベル配列取得完了"));
    setWindowTitle(AppNameText(0));
    const Rows rows = Db().query(GetSQL(8));
    // Only SYSTEM rows with one of the five keys are used. When a key repeats, the last row read
    // wins.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows.text(i, 0) != QLatin1String("SYSTEM")) continue;
        const QString k2 = rows.text(i, 1);
        const Value v = NullToBlank(rows[i][2]);
        if (k2 == QLatin1String("NAME1")) a.wName1 = v;
        else if (k2 == QLatin1String("NAME2")) a.wName2 = v;
        else if (k2 == QLatin1String("COLOR0")) a.wColor0 = v;
        else if (k2 == QLatin1String("COLOR1")) a.wColor1 = v;
        else if (k2 == QLatin1String("COLOR2")) a.wColor2 = v;
    }
    setWindowTitle(AppNameText(0) + QStringLiteral(" R593 ") + a.wName2.toText());
    WriteLog(QString::fromUtf8("タイトル設定完了"));
}

}  // namespace kp
