#include "main/station/FormInOut.h"

#include <algorithm>
#include <initializer_list>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/card/CardReader.h"
#include "main/data/Settings.h"
#include "main/data/DateText.h"
#include "main/data/FirstRow.h"
#include "main/data/mail/SendInOutMail.h"
#include "main/data/SettingsNotice.h"
#include "main/data/SettingsWriter.h"
#include "main/data/TextTables.h"
#include "main/shell/FormParent.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Screens.h"
#include "main/shell/Style.h"
#include "main/shell/Toolbar.h"
#include "main/station/Sound.h"
#include "main/station/StationKeyboard.h"
#include "main/station/StationPrompts.h"
#include "main/station/StationState.h"
#include "platform/widgets/PlainText.h"

namespace kp {
namespace {

using style::FixedTwips;
using style::FixedTwipsRect;

QFont gothic(double points, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                   QStringLiteral("Noto Sans CJK JP")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void colours(QWidget* w, const QColor& background, const QColor& text) {
    QPalette p = w->palette();
    if (background.isValid()) {
        p.setColor(QPalette::Window, background);
        p.setColor(QPalette::Base, background);
        w->setAutoFillBackground(true);
    }
    if (text.isValid()) {
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Text, text);
    }
    w->setPalette(p);
}

// At least the height the control's font needs: the design's heights were made for a font with
// lower lines than the Japanese fonts here, and a lower control cuts the bottom of its text.
// centred: grows up and down alike, where the control stands alone.
void fitHeight(QWidget* w, bool centred = false) {
    const bool framed = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w);
    const int need = framed ? w->sizeHint().height() : w->fontMetrics().height();
    if (w->height() >= need) return;
    w->setGeometry(w->x(), centred ? w->y() - (need - w->height()) / 2 : w->y(), w->width(), need);
}

// The code field: a scanner types its code as keystrokes, which must reach the field as typed
// even while a Japanese input method is switched on, so the field asks for none.
class CodeField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImEnabled) return false;
        return QLineEdit::inputMethodQuery(query);
    }
};

// Each control of a column starts no higher than the design says and below the one above it.
// Returns how far the last one reaches past `limit`.
int stackColumn(std::initializer_list<QWidget*> column, int limit) {
    int bottom = 0;
    for (QWidget* w : column) {
        fitHeight(w);
        w->move(w->x(), std::max(w->y(), bottom));
        bottom = w->geometry().bottom() + 1;
    }
    return std::max(0, bottom - limit);
}

const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);
const QColor kOrange(255, 128, 0);
const QColor kRed(255, 0, 0);

CardReader& cardReader() {
    static CardReader reader;
    return reader;
}

}  // namespace

FormInOut::FormInOut(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormInOut"));
    setFixedSize(FixedTwips(15180), FixedTwips(9375));
    setFont(gothic(9));

    auto label = [this](QWidget* parentWidget, const char* name, const QRect& r, double points) {
        auto* l = new QLabel(parentWidget ? parentWidget : this);
        kv::ShowPlainText(l);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(r);
        l->setFont(gothic(points));
        return l;
    };

    Text1 = new CodeField(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(FixedTwipsRect(120, 120, 5655, 435));
    Text1->setFont(gothic(18));
    Text1->setAttribute(Qt::WA_InputMethodEnabled, false);
    Text1->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    Check2 = new QCheckBox(this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setGeometry(FixedTwipsRect(120, 660, 5655, 255));
    Label3 = label(nullptr, "Label3", FixedTwipsRect(120, 960, 5655, 195), 11.25);
    colours(Label3, QColor(), kRed);
    Label2 = label(nullptr, "Label2", FixedTwipsRect(120, 1200, 3615, 315), 12);
    colours(Label2, QColor(), kRed);

    Frame3 = new QFrame(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(FixedTwipsRect(120, 1560, 5175, 1995));
    colours(Frame3, kNavy, QColor());
    Label4[1] = label(Frame3, "Label4_1", FixedTwipsRect(120, 180, 1815, 795), 36);
    Label4[1]->setAlignment(Qt::AlignCenter);
    colours(Label4[1], QColor(), kYellow);
    Label4[0] = label(Frame3, "Label4_0", FixedTwipsRect(2040, 360, 3015, 1275), 57.75);
    Label4[0]->setAlignment(Qt::AlignCenter);
    colours(Label4[0], kNavy, kYellow);
    Label5 = label(Frame3, "Label5", FixedTwipsRect(4800, 1680, 255, 195), 9.75);
    Label5->setText(QStringLiteral("●"));
    colours(Label5, kNavy, kOrange);

    Label7 = label(nullptr, "Label7", FixedTwipsRect(120, 3600, 4575, 255), 9);

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(FixedTwipsRect(5880, 60, 9255, 1335));
    Text2 = new QPlainTextEdit(Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    // Below the frame's caption, which is taller here than the design's.
    Text2->setGeometry(8, 18, FixedTwips(9015), FixedTwips(1335) - 22);
    Text2->setReadOnly(true);
    Text2->setFocusPolicy(Qt::NoFocus);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(FixedTwipsRect(5280, 1560, 9855, 1995));
    Label1 = label(Frame1, "Label1", FixedTwipsRect(120, 120, 9615, 795), 36);
    Label1->setAlignment(Qt::AlignCenter);
    Label6 = label(Frame1, "Label6", FixedTwipsRect(120, 1020, 9615, 915), 18);
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setWordWrap(true);
    for (QWidget* w : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label6)})
        colours(w, kNavy, kYellow);

    MSFlexGrid1 = new QTableView(this);
    history_ = new HistoryModel(this);
    MSFlexGrid1->setModel(history_);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setGeometry(FixedTwipsRect(120, 3900, 14985, 4815));

    Exec_Read = new QPushButton(this);
    Exec_Read->setObjectName(QStringLiteral("Exec_Read"));
    Exec_Read->setGeometry(FixedTwipsRect(11880, 8880, 1065, 480));
    Exec_End = new QPushButton(this);
    Exec_End->setObjectName(QStringLiteral("Exec_End"));
    Exec_End->setGeometry(FixedTwipsRect(12960, 8880, 1065, 480));
    Exec_End->setEnabled(false);
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(FixedTwipsRect(14040, 8880, 1065, 480));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // Texts that change on every read paint their own background, so that the screen itself
    // (whose every paint is logged) is not repainted for them.
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label7),
                       static_cast<QWidget*>(Check2)})
        w->setAutoFillBackground(true);

    // Tab runs as the screen reads: the history, then the buttons below it.
    setTabOrder(Text1, Check2);
    setTabOrder(Check2, MSFlexGrid1);
    setTabOrder(MSFlexGrid1, Exec_Read);
    setTabOrder(Exec_Read, Exec_End);
    setTabOrder(Exec_End, Command2);
    setFocusProxy(Text1);

    connect(Timer1, &QTimer::timeout, this, &FormInOut::Timer1_Timer);
    connect(Check2, &QCheckBox::stateChanged, this, [this] { Check2_Click(); });
    // Command2 is the screen's default button: Enter in the code field (a scanner ends its code
    // with Enter) presses it, but only while it is enabled.
    connect(Text1, &QLineEdit::returnPressed, this, [this] {
        if (Command2->isEnabled()) Command2_Click();
    });
    connect(Command2, &QPushButton::clicked, this, &FormInOut::Command2_Click);
    connect(Exec_Read, &QPushButton::clicked, this, &FormInOut::Exec_Read_Click);
    connect(Exec_End, &QPushButton::clicked, this, &FormInOut::Exec_End_Click);
    connect(&SettingsEvents(), &SettingsNotice::changed, this, &FormInOut::TakeSettings);

    keys_ = new StationKeyboard(this);
    ownPrompts_ = std::make_unique<DialogPrompts>(Db(), this, keys_);
    ownSound_ = std::make_unique<EffectSoundPlayer>();
    ownMail_ = std::make_unique<NoticeMailer>(Db());
    prompts_ = ownPrompts_.get();
    keyboardBack_ = std::make_unique<PromptsThen>(prompts_, [this] { takeKeyboard(); });
    sound_ = ownSound_.get();
    mail_ = ownMail_.get();
    loop_ = new ReadLoop(*this, this);
}

FormInOut::~FormInOut() {
    // The screen going away ends its reading; the toolbar must not stay refused.
    if (loop_->running()) StationRun().Reading = false;
}

void FormInOut::setServices(StationPrompts* prompts, SoundPlayer* sound, InOutMailer* mail) {
    if (prompts) prompts_ = prompts;
    if (sound) sound_ = sound;
    if (mail) mail_ = mail;
}

void FormInOut::fitLayout() {
    if (laidOut_) return;
    laidOut_ = true;
    fitHeight(Label4[1], true);
    // The screen keeps its design size. The left column above the panels may need more room
    // than the design gave its fonts: the panels and the history caption move down by that much.
    const int shift = stackColumn({Text1, Check2, Label3, Label2}, Frame3->y());
    for (QWidget* w : {static_cast<QWidget*>(Frame3), static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Label7)})
        w->move(w->x(), w->y() + shift);
    fitHeight(Label7);
    // The buttons keep their bottom edge, growing upwards if their font needs it; the grid takes
    // what is left between the caption and the buttons, with the design's gap above them.
    const int gap = Exec_Read->y() - MSFlexGrid1->geometry().bottom() - 1;
    for (QPushButton* b : {Exec_Read, Exec_End, Command2}) {
        const int bottom = b->geometry().bottom();
        fitHeight(b);
        b->move(b->x(), bottom + 1 - b->height());
    }
    const int top = std::max(MSFlexGrid1->y() + shift, Label7->geometry().bottom() + 1);
    MSFlexGrid1->setGeometry(MSFlexGrid1->x(), top, MSFlexGrid1->width(), Exec_Read->y() - gap - top);
}

QSize FormInOut::sizeHint() const { return QSize(FixedTwips(15180), FixedTwips(9375)); }

void FormInOut::SetCardReader(CardReader reader) { cardReader() = std::move(reader); }

void InstallReadLoop(CardReader reader) {
    if (!reader) reader = [] { return GetFelicaIDm(); };
    FormInOut::SetCardReader(std::move(reader));
}

StampPass FormInOut::pass() { return StampPass(Db(), settings_, *this, *keyboardBack_, *sound_, *mail_); }

void FormInOut::takeKeyboard() {
    if (!isVisible() || QApplication::activeModalWidget()) return;
    // Asked of the window manager: with none, or one that gave the keyboard to no window as the
    // dialog went, the code field would not hear the scanner.
    window()->activateWindow();
    // Another screen in front of the station (cards read meanwhile) keeps its own focus.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        if (QMdiArea* area = sub->mdiArea(); area && area->currentSubWindow() != sub) return;
    Text1->setFocus(Qt::OtherFocusReason);
}

void FormInOut::buildGrid() {
    QTableView* g = MSFlexGrid1;
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab reaches the history so that it can be read; a click never takes the keyboard from the
    // code field, which hears the scanner, and Tab leaves the grid again.
    g->setFocusPolicy(Qt::TabFocus);
    g->setTabKeyNavigation(false);
    g->setCornerButtonEnabled(false);
    g->horizontalHeader()->setSectionsClickable(false);
    g->verticalHeader()->setSectionsClickable(false);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->verticalHeader()->hide();
    // The current row stays highlighted when the grid has no focus.
    QPalette p = g->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    g->setPalette(p);
    const int widths[9] = {1800, 2500, 2000, 1500, 1500, 1400, 1000, 2200, 2200};
    const int headers[9] = {0, 14, 2, 26, 20, 11, 4, 34, 17};
    QStringList labels;
    for (int c = 0; c < 9; ++c) labels << LabelText(headers[c]);
    history_->setHeaders(labels);
    // The time columns are at least as wide as a time in this font.
    const int timeWidth = g->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00")) + 12;
    // Every column within the grid, the scroll bar's room kept: the time columns whole, the
    // others narrowed alike but never below their header.
    const int room = g->width() - 2 * g->frameWidth() - g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g) - 2;
    int others = 0;
    for (int c = 0; c < 9; ++c)
        if (c != 3 && c != 4) others += FixedTwips(widths[c]);
    const double narrow = std::min(1.0, double(room - 2 * std::max(FixedTwips(1500), timeWidth)) / others);
    const QFontMetrics header(g->horizontalHeader()->font());
    for (int c = 0; c < 9; ++c) {
        const int least = header.horizontalAdvance(labels[c]) + 12;
        g->setColumnWidth(c, c == 3 || c == 4 ? std::max(FixedTwips(widths[c]), timeWidth)
                                              : std::max(least, int(FixedTwips(widths[c]) * narrow)));
    }
}

void FormInOut::TakeSettings(const QStringList& keys) {
    QString failure;
    settings_ = StationSettings::Load(Db(), false, settings_, &failure);
    if (!failure.isEmpty()) showMessage(failure);
    showSettings(keys);
}

// Shows what the station's controls take from its settings. The check-digit box, which the
// person at the station may have changed, and the history grid and notice box, which cost a
// query, follow only keys named (every key for an empty list).
void FormInOut::showSettings(const QStringList& keys) {
    const auto named = [&keys](std::initializer_list<SettingDef> defs) {
        return keys.isEmpty() || std::any_of(defs.begin(), defs.end(), [&keys](const SettingDef& d) {
                   return keys.contains(SettingKey(d));
               });
    };
    using namespace setting;
    // While cards are read, the read button belongs to the loop.
    if (settings_.readButton && !Exec_End->isEnabled()) Exec_Read->setEnabled(*settings_.readButton);
    if (named({DigitChk})) {
        const QSignalBlocker block(Check2);  // setting the box does not move the focus
        Check2->setChecked(settings_.digitWhole);
    }
    sound_->preload(settings_.inSoundPath);
    sound_->preload(settings_.outSoundPath);
    QFont f = Label6->font();
    f.setPointSizeF(settings_.fontSize);
    Label6->setFont(f);
    fitHeight(Label6);
    Label7->setText(QString::number(settings_.historyDays) + QLatin1Char(' ') + LabelText(147));
    if (keys.isEmpty()) return;  // the screen's load shows the rest itself
    if (named({History})) DspHistory();
    if (named({NoticeText, MaxMsg, MaxNum})) ShowNoticeOrFull();
}

void FormInOut::Form_Load() {
    Painted = false;
    Timer1->setInterval(1000);
    Timer1->start();
    Timer1_Timer();
    Label5->setText(QStringLiteral("●"));

    // The caption of the toolbar button that opens the screen.
    const int caption = Toolbar::CaptionEntry(kButton);
    setWindowTitle(caption >= 0 ? MenuText(caption) : QString());
    MSFlexGrid1->setAccessibleName(windowTitle() + QStringLiteral("一覧"));
    WriteLog(QStringLiteral("入退室画面 ボタンキャプション設定開始"));
    Exec_Read->setText(ButtonText(14));
    Exec_End->setText(ButtonText(12));
    Command2->setText(ButtonText(13));
    Frame2->setTitle(LabelText(146));
    Check2->setText(LabelText(150));
    // The code field has no caption: it is named after the history's first column, the code typed.
    Text1->setAccessibleName(LabelText(0));
    setFullLook(false);
    fitLayout();  // once the captions are in

    WriteLog(QStringLiteral("入退室画面 グリッド設定開始"));
    buildGrid();

    WriteLog(QStringLiteral("入退室画面 パラメータ取得開始"));
    QString failure;
    settings_ = StationSettings::Load(Db(), true, settings_, &failure);
    if (!failure.isEmpty()) showMessage(failure);
    Text2->setPlainText(settings_.noticeText);
    showSettings({});

    WriteLog(QStringLiteral("入退室画面 履歴表示開始"));
    DspHistory();

    WriteLog(QStringLiteral("入退室画面 在室人員取得開始"));
    const auto present = StampPass::GetNumberOfRooms(Db());
    if (settings_.maxRooms != 0) {
        if (!settings_.isFull(present)) {
            WriteLog(QStringLiteral("入退室画面 最大人員未達"));
            setFullLook(false);
        } else {
            WriteLog(QStringLiteral("入退室画面 最大人員以上メッセージ表示開始"));
            setFullLook(true);
        }
    }
    WriteLog(QStringLiteral("入退室画面 Form Load End"));
}

void FormInOut::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    exposed_ = true;
}

void FormInOut::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Only the paint that shows the window counts; its own controls (a blinking cursor, the
    // clock) repaint it many times a second.
    if (!exposed_) return;
    exposed_ = false;
    Form_Paint();
}

void FormInOut::Form_Paint() {
    WriteLog(QStringLiteral("入退室画面 Form Paint Start"));
    if (!Painted && settings_.autoRead) {
        WriteLog(QStringLiteral("入退室画面 Form Paint Exec_Read_Click"));
        // Started after the paint has finished: the loop must not run inside a paint.
        QTimer::singleShot(0, this, &FormInOut::Exec_Read_Click);
    }
    Painted = true;
}

void FormInOut::Check2_Click() {
    if (Painted) Text1->setFocus();
}

void FormInOut::Timer1_Timer() {
    const QDateTime now = Now();
    Label4[1]->setText(now.toString(QStringLiteral("MM/dd")));
    Label4[0]->setText(now.toString(QStringLiteral("HH:mm")));
    QPalette p = Label5->palette();
    const bool orange = p.color(QPalette::WindowText) == kOrange;
    p.setColor(QPalette::WindowText, orange ? palette().color(QPalette::Highlight) : kOrange);
    Label5->setPalette(p);
}

// A pass may wait for its notice mail while timers and painting go on; nothing starts another
// pass or the read loop meanwhile. Codes scanned while a pass is under way (into its question,
// or at the station) are the next passes, in their order, as though each had been typed into the
// field then.
void FormInOut::Command2_Click() {
    if (passing_) return;
    {
        const QScopedValueRollback busy(passing_, true);
        keys_->begin();
        QStringList next;
        for (;;) {
            pass().Typed();
            next += keys_->takeCodes();
            if (next.isEmpty() || closePending_) break;
            Text1->setText(next.takeFirst());
        }
        if (!next.isEmpty())
            WriteLog(LogTimePrefix() + QStringLiteral("入退室画面 終了のため記録しなかったコード ") + next.join(QLatin1Char(' ')));
        // The next code, begun and not yet ended, goes on in the field.
        Text1->setText(keys_->end());
    }
    closeIfPending();
}

PassResult FormInOut::CardPass(const QString& readerResult) {
    if (passing_) return {};
    const QScopedValueRollback busy(passing_, true);
    refused_.clear();
    Label3->clear();
    keys_->begin();
    const PassResult result = pass().Card(readerResult);
    const QStringList codes = keys_->takeCodes();
    keys_->end();
    if (!codes.isEmpty()) refuseCodes(codes);
    return result;
}

void FormInOut::refuseCodes(const QStringList& codes) {
    QStringList named;
    for (const QString& c : codes) named << QStringLiteral("「%1」").arg(c);
    refused_ = QStringLiteral("カード読み取り中のため %1 は記録していません").arg(named.join(QString()));
    Label3->setText(refused_);
    WriteLog(LogTimePrefix() + QStringLiteral("入退室画面 カード読み取り中のため記録しなかったコード ") +
             codes.join(QLatin1Char(' ')));
}

void FormInOut::Exec_Read_Click() {
    if (passing_ || loop_->running() || !cardReader()) return;  // in a pass, or already reading
    bool logCycles = true;
    try {
        logCycles = Settings::Load(Db()).text(setting::Log) != QLatin1String("0");
    } catch (const std::exception&) {
    }
    loop_->start(cardReader(), logCycles);
}

void FormInOut::Exec_End_Click() {
    Check2->setEnabled(true);
    loop_->requestStop();
}

void FormInOut::SetReadingState(bool reading) {
    StationRun().Reading = reading;
    Exec_Read->setEnabled(!reading);
    Exec_End->setEnabled(reading);
    Command2->setEnabled(!reading);
    Check2->setEnabled(!reading);
    if (!reading) {
        refused_.clear();
        closeIfPending();
    }
}

void FormInOut::closeIfPending() {
    if (closePending_ && !passing_) {
        closePending_ = false;
        QTimer::singleShot(0, this, [this] {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
            else close();
        });
    }
}

void FormInOut::IdleScreen() {
    Text1->clear();
    Label1->clear();
    Label3->setText(refused_);
    Label6->clear();
    setPanelColour(settings_.colour0);
    const auto present = StampPass::GetNumberOfRooms(Db());
    setFullLook(settings_.isFull(present));
}

void FormInOut::ShowProgress(int dots) { Label2->setText(QString(std::clamp(dots, 0, 10), QChar(0x25CF))); }

void FormInOut::closeEvent(QCloseEvent* event) {
    // The read loop runs inside a click handler; the screen goes once the loop has ended (at
    // once between cycles, after the cycle under way inside one).
    if (loop_->running() || passing_) {
        closePending_ = true;
        loop_->requestStop();
        event->ignore();
        return;
    }
    Timer1->stop();
    QWidget::closeEvent(event);
}

void FormInOut::refreshHistory(const QString& personCode, std::optional<long long> present) {
    // After a pass only its stay changes: the grid takes that one row. A new day starts over.
    if (historyDay_ != Now().date()) {
        DspHistory();
        return;
    }
    try {
        history_->takeStay(QueryFirstRow(Db(), GetSQL(StmtHistoryStay, personCode)),
                           CanonicalDate(historyDay_.addDays(1 - settings_.historyDays)));
        if (history_->rowCount() > 1) MSFlexGrid1->selectRow(0);
        showPresentCount(present);
    } catch (const std::exception&) {
        DspHistory();
    }
}

// A count that could not be read leaves the status bar's text.
void FormInOut::showPresentCount(std::optional<long long> present) {
    if (!present) return;
    if (FormParent* main = FormParent::Instance())
        main->SetPresentCount(LabelText(149) + QStringLiteral(" : ") + QString::number(*present));
}

void FormInOut::DspHistory() {
    try {
        historyDay_ = Now().date();
        history_->load(Db(), GetSQL(StmtHistory, Moment{Now()}, settings_.historyDays));
        if (history_->rowCount() > 1) MSFlexGrid1->selectRow(0);
        showPresentCount(StampPass::GetNumberOfRooms(Db()));
    } catch (const std::exception&) {
        // The grid keeps its rows and the status bar its text.
    }
}

Value FormInOut::GetNumberOfRooms() {
    const auto n = StampPass::GetNumberOfRooms(Db());
    return n ? Value(static_cast<double>(*n)) : Value::null();
}

void FormInOut::CheckMsg(const QString& personCode) { prompts_->CheckMsg(personCode); }

void FormInOut::ShowNoticeOrFull() { setFullLook(settings_.isFull(StampPass::GetNumberOfRooms(Db()))); }

QString FormInOut::inputText() const { return Text1->text(); }
void FormInOut::setInputText(const QString& text) { Text1->setText(text); }
bool FormInOut::wholeCode() const { return Check2->isChecked(); }
void FormInOut::setWholeCode(bool ticked) { Check2->setChecked(ticked); }
void FormInOut::setRecordEnabled(bool enabled) { Command2->setEnabled(enabled); }
void FormInOut::setNameLine(const QString& text) { Label1->setText(text); }
void FormInOut::setGreeting(const QString& text) { Label6->setText(text); }
void FormInOut::setUnregistered(const QString& text) { Label3->setText(text); }

void FormInOut::setPanelColour(const std::optional<QColor>& colour) {
    if (!colour) return;
    for (QWidget* w : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label6)})
        colours(w, *colour, QColor());
}

void FormInOut::setFullLook(bool full) {
    full_ = full;
    if (full) {
        colours(Text2, kRed, kYellow);
        Text2->setFont(gothic(16));
        Text2->setPlainText(QString(settings_.fullText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } else {
        colours(Text2, Qt::white, Qt::black);
        Text2->setFont(gothic(12));
        Text2->setPlainText(settings_.noticeText);
    }
}

void FormInOut::showMessage(const QString& text) {
    MsgBox(text, MsgButtons::Ok, this);
    takeKeyboard();
}

}  // namespace kp
