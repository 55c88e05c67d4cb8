/*
 * Shows the room-full message in a fixed-size pink dialog and closes it after a wait read from
 * settings, or at once on its button, Esc, or a code scanned at the station. Form_Load fills the
 * texts, stores WAITSEC in the shared station state, puts the MAXMSG text in the label and starts
 * a single-shot timer. ShowModal builds the window and runs Form_Load, and it shows the window
 * aside only when the load succeeded.
 */
#include "main/station/FormFull.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <optional>

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"
#include "main/station/StationKeyboard.h"
#include "main/station/StationState.h"
#include "main/data/Settings.h"
#include "platform/widgets/PlainText.h"

namespace kp {

FormFull::FormFull(QWidget* parent) : StationDialog(parent) {
    setObjectName(QStringLiteral("FormFull"));
    const QString pink = QStringLiteral("background-color: rgb(255, 128, 128);");
    setStyleSheet(QStringLiteral("QDialog#FormFull, QLabel { background-color: rgb(255, 128, 128); }"));
    setFixedSize(1010, 600);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 20, 970, 440);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSizeF(36);
    Label1->setFont(f);
    Label1->setStyleSheet(pink);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(20, 480, 800, 40);
    Label2->setStyleSheet(pink);
    kv::ShowPlainText(this);
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(850, 530, 140, 50);
    connect(Command2, &QPushButton::clicked, this, &FormFull::Command2_Click);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &FormFull::Timer1_Timer);
}

bool FormFull::Form_Load() {
    Label2->setText(LabelText(249));
    Command2->setText(ButtonText(15));
    const Settings settings = Settings::Load();
    // An unreadable WAITSEC is logged along with its fallback, and wholeOr's result is stored
    // either way. Without the key, the WaitSec already in the station state stays.
    if (settings.has(setting::WaitSec)) {
        const auto s = settings.whole(setting::WaitSec);
        if (!s)
            WriteLog(QStringLiteral("満員画面 設定値不正 SYSTEM/WAITSEC \"%1\" → %2")
                         .arg(settings.text(setting::WaitSec), QLatin1String(setting::WaitSec.fallback)));
        StationRun().WaitSec = Value(static_cast<double>(settings.wholeOr(setting::WaitSec)));
    }
    // MAXMSG marks its line breaks with |, which become newlines in the word-wrapped label.
    if (settings.has(setting::MaxMsg))
        Label1->setText(ReplaceAll(settings.text(setting::MaxMsg),
                                   QStringLiteral("|"), QStringLiteral("\n")));
    bool ok = false;
    const double wait = StationRun().WaitSec.toNumber(&ok);
    // A wait that is not a number, or is zero or negative, closes the window during its load. The
    // false tells ShowModal not to show it.
    if (!ok || wait <= 0) {
        unload();
        return false;
    }
    // The wait is in milliseconds, capped at the largest int so the cast cannot overflow: 30
    // seconds gives 30000, while 3,000,000 seconds would give 3e9 and is capped at 2147483647.
    Timer1->start(static_cast<int>(std::min(wait * 1000.0, 2147483647.0)));
    return true;
}

void FormFull::Timer1_Timer() { unload(); }
void FormFull::Command2_Click() {
    // Stopping the timer keeps its timeout from firing after the button has already closed the
    // window.
    Timer1->stop();
    unload();
}
void FormFull::cancel() { Command2_Click(); }

void FormFull::ShowModal(QWidget* parent, StationKeyboard* keys) {
    auto* w = new FormFull(parent);
    try {
        // On false the window has already unloaded itself, so it is not shown.
        if (!w->Form_Load()) return;  // unloaded itself
    } catch (...) {
        delete w;
        throw;
    }
    // A code taken by the station keyboard closes the window the same way its button does.
    if (keys) connect(keys, &StationKeyboard::codeTaken, w, &FormFull::Command2_Click);
    w->showAside();
}

}  // namespace kp
