#include "main/settings/FormParam.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <tuple>

#include "main/data/Clock.h"
#include "main/data/Database.h"
#include "main/data/Session.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "main/settings/FrameSave.h"
#include "main/settings/Pickers.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"

namespace kp {

// A section: its frame and update button, the frame's caption (LabelText entry; -1 keeps the
// design text), the column it stands in (-1: hidden) and the builder of its rows.
struct FormParam::SectionInfo {
    ParamSection section;
    const char* frame;
    int caption;
    const char* design;
    const char* button;
    int column;
    int (FormParam::*build)(QWidget* frame, QGridLayout* grid);
};

// A label: object name (null: none), LabelText entry set at each load (-1: none), design text.
struct FormParam::Caption {
    const char* name;
    int entry;
    QString design;
};

// A check box of a section: its member, object name, LabelText entry and design text.
struct FormParam::CheckRow {
    QCheckBox* FormParam::*box;
    const char* name;
    int entry;
    const char* design;
};

namespace {

size_t at(ParamSection s) { return static_cast<size_t>(s); }

// A label whose click is a notice of its section.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (onClick) onClick();
        QLabel::mousePressEvent(e);
    }
};

void setSecret(QLineEdit* box, bool imeOff) {
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"
    box->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    if (imeOff) box->setAttribute(Qt::WA_InputMethodEnabled, false);
}

// The bounds of a ranged setting as a design text shows them: "0～9999".
QString rangeText(const SettingDef& d) {
    return QStringLiteral("%1～%2").arg(d.range->low).arg(d.range->high);
}

}  // namespace

namespace {
// Each section stands in the table once, and nothing else does.
template <class Info, size_t N>
constexpr bool eachSectionOnce(const Info (&sections)[N]) {
    if (N != kParamSections) return false;
    for (int s = 0; s < kParamSections; ++s) {
        int count = 0;
        for (const Info& info : sections) count += info.section == static_cast<ParamSection>(s);
        if (count != 1) return false;
    }
    return true;
}
}  // namespace

// In reading order, column by column, from top to bottom; the hidden report-period section last.
// Three columns let the screen fit a 1366x768 display whole. The frames, the update buttons,
// Ctrl+S and saving every changed section all go by this table.
std::span<const FormParam::SectionInfo> FormParam::Sections() {
    using S = ParamSection;
    using F = FormParam;
    static constexpr SectionInfo sections[] = {
        {S::Password, "Frame1", 55, "管理者パスワード", "Command2", 0, &F::buildPassword},
        {S::Mail, "Frame2", 91, "メール環境", "Command4", 0, &F::buildMail},
        {S::DataRange, "Frame3", 103, "履歴データ保持期間", "Command5", 0, &F::buildDataRange},
        {S::Interval, "Frame10", 69, "入退室受付インターバル", "Command14", 1, &F::buildInterval},
        {S::DigitChk, "Frame14", 53, "カード読み取り時の設定", "Command17", 1, &F::buildDigitChk},
        {S::Points, "Frame16", 61, "在室時間をスタンプ換算", "Command19", 1, &F::buildPoints},
        {S::History, "Frame17", 89, "入退室履歴表示条件", "Command20", 1, &F::buildHistory},
        {S::InputMode, "Frame4", 86, "入退室入力方式", "Command6", 1, &F::buildInputMode},
        {S::TimeUnit, "Frame5", 65, "時間集計単位", "Command7", 1, &F::buildTimeUnit},
        {S::Notice, "Frame6", 84, "入退室時メール通知", "Command8", 1, &F::buildNotice},
        {S::Sounds, "Frame9", 81, "入退室時音声", "Command3", 2, &F::buildSounds},
        {S::StartUp, "Frame11", 58, "起動時設定", "Command15", 2, &F::buildStartUp},
        {S::CardNames, "Frame12", 50, "カード作成時設定(名称2は所在表示も利用します)", "Command1", 2, &F::buildCardNames},
        {S::Messages, "Frame15", 77, "入退室時メッセージ(下段)", "Command18", 2, &F::buildMessages},
        {S::Colours, "Frame13", 72, "入退室画面背景色の設定", "Command16", 2, &F::buildColours},
        {S::ReportSpan, "Frame7", -1, "期間集計初期値", "Command9", -1, &F::buildReportSpan},
    };
    static_assert(eachSectionOnce(sections), "every section has one frame");
    return sections;
}

template <class W>
W* FormParam::make(const QString& name, QWidget* parent) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

// A label in its design text; with an input it is that input's caption from now on.
template <class L>
L* FormParam::label(QWidget* f, const Caption& c, QWidget* input) {
    auto* l = make<L>(QLatin1String(c.name), f);
    l->setText(c.design);
    if (input) style::SetCaption(l, input, c.design);
    if (c.entry >= 0)
        loadTexts_.push_back([l, input, entry = c.entry] {
            if (input) style::SetCaption(l, input, LabelText(entry));
            else l->setText(LabelText(entry));
        });
    return l;
}

template <class B>
B* FormParam::captioned(B* button, int entry, const char* design) {
    button->setText(QString::fromUtf8(design));
    if (entry >= 0) loadTexts_.push_back([button, entry] { button->setText(LabelText(entry)); });
    return button;
}

QLineEdit* FormParam::textRow(QWidget* f, QGridLayout* g, int row, const char* name, const Caption& c) {
    auto* box = make<QLineEdit>(QLatin1String(name), f);
    g->addWidget(label(f, c, box), row, 0);
    g->addWidget(box, row, 1, 1, 2);
    return box;
}

// A right-aligned number box between its caption and its unit; without a caption before it, the
// unit after it names it.
QLineEdit* FormParam::numberRow(QWidget* f, QGridLayout* g, int row, const char* name, const Caption& before,
                                const Caption& after) {
    auto* box = make<QLineEdit>(QLatin1String(name), f);
    box->setAlignment(Qt::AlignRight);
    if (before.name) g->addWidget(label(f, before, box), row, 0);
    g->addWidget(box, row, 1);
    if (after.name) g->addWidget(label(f, after, before.name ? nullptr : box), row, 2);
    return box;
}

// Check boxes one a row; returns the row after them.
int FormParam::checkRows(QWidget* f, QGridLayout* g, std::initializer_list<CheckRow> rows) {
    int r = 0;
    for (const CheckRow& c : rows) {
        this->*c.box = captioned(make<QCheckBox>(QLatin1String(c.name), f), c.entry, c.design);
        g->addWidget(this->*c.box, r++, 0);
    }
    return r;
}

void FormParam::options(QWidget* f, QGridLayout* g, std::span<QRadioButton*> buttons, const char* prefix,
                        std::initializer_list<std::pair<int, const char*>> captions) {
    int i = 0;
    for (const auto& [entry, design] : captions) {
        auto* b = make<QRadioButton>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i + 1), f);
        buttons[size_t(i)] = captioned(b, entry, design);
        g->addWidget(b, i / 3, i % 3);
        ++i;
    }
}

// The box takes its setting's fallback when it loses the focus empty, if the declaration says so.
void FormParam::fillWhenEmpty(QLineEdit* box, ParamSection section, const SettingDef& d) {
    if (!d.range || d.range->empty != EmptyFill::Fallback) return;
    connect(box, &QLineEdit::editingFinished, this, [box, fallback = QString::fromLatin1(d.fallback)] {
        if (box->text().isEmpty()) box->setText(fallback);
    });
    fills_.emplace_back(section, box);
}

// Every input of the section enables its update button when it changes.
void FormParam::notifyChanges(QWidget* f, ParamSection section) {
    auto enable = [this, section] { update_[at(section)]->setEnabled(true); };
    for (QLineEdit* e : f->findChildren<QLineEdit*>()) connect(e, &QLineEdit::textChanged, this, enable);
    for (QAbstractButton* b : f->findChildren<QAbstractButton*>())
        if (b->isCheckable()) connect(b, &QAbstractButton::toggled, this, enable);
}

FormParam::FormParam(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormParam"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(10));
    build();
    Form_Load();
}

void FormParam::build() {
    auto* columns = new QHBoxLayout(this);
    std::array<QVBoxLayout*, 3> column{new QVBoxLayout, new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout* c : column) columns->addLayout(c);
    for (const SectionInfo& s : Sections()) {
        auto* box = make<QGroupBox>(QLatin1String(s.frame), this);
        box->setTitle(QString::fromUtf8(s.design));
        if (s.caption >= 0) loadTexts_.push_back([box, entry = s.caption] { box->setTitle(LabelText(entry)); });
        auto* grid = new QGridLayout(box);
        const int rows = (this->*s.build)(box, grid);
        // Made after the rows, the update button is the next stop of Tab after its section's last
        // input.
        auto* button = make<QPushButton>(QLatin1String(s.button), box);
        button->setText(QStringLiteral("更新"));
        button->setToolTip(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
        connect(button, &QPushButton::clicked, this, [this, sec = s.section] { Update_Click(sec); });
        frame_[at(s.section)] = box;
        update_[at(s.section)] = button;
        // The update button stands at the right of the section's rows, level with the last.
        grid->addWidget(button, 0, grid->columnCount(), std::max(rows, 1), 1, Qt::AlignRight | Qt::AlignBottom);
        notifyChanges(box, s.section);
        if (s.column >= 0) {
            column[size_t(s.column)]->addWidget(box);
            loadTexts_.push_back([button] { button->setText(ButtonText(13)); });
        } else {
            box->hide();
        }
    }
    for (QVBoxLayout* c : column) c->addStretch(1);
    // Ctrl+S saves the section being worked in, as its update button does.
    auto* save = new QShortcut(QKeySequence::Save, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        for (const SectionInfo& s : Sections()) {
            QGroupBox* box = frame_[at(s.section)];
            if (!box->isAncestorOf(focusWidget())) continue;
            if (update_[at(s.section)]->isEnabled()) Update_Click(s.section);
            return;
        }
    });
}

int FormParam::buildPassword(QWidget* f, QGridLayout* g) {
    Text1 = make<QLineEdit>("Text1", f);
    Text2 = make<QLineEdit>("Text2", f);
    Text7 = make<QLineEdit>("Text7", f);
    auto* repeat = label<ClickLabel>(f, {"Label3", 56, "新しいパスワード"}, Text7);
    repeat->onClick = [this] { update_[at(ParamSection::Password)]->setEnabled(true); };
    const std::pair<QLabel*, QLineEdit*> rows[] = {
        {label(f, {"Label1", 57, "現在のパスワード"}, Text1), Text1},
        {label(f, {"Label2", 56, "新しいパスワード"}, Text2), Text2},
        {repeat, Text7}};
    int r = 0;
    for (const auto& [l, box] : rows) {
        setSecret(box, true);
        g->addWidget(l, r, 0);
        g->addWidget(box, r++, 1);
    }
    return r;
}

int FormParam::buildMail(QWidget* f, QGridLayout* g) {
    using F = FormParam;
    const std::pair<QLineEdit* F::*, const char*> boxes[] = {{&F::ML1, "ML1"}, {&F::ML2, "ML2"}, {&F::ML3, "ML3"},
                                                             {&F::ML4, "ML4"}, {&F::ML5, "ML5"}, {&F::ML6, "ML6"},
                                                             {&F::ML7, "ML7"}, {&F::ML8, "ML8"}};
    for (const auto& [box, name] : boxes) this->*box = make<QLineEdit>(QLatin1String(name), f);
    for (size_t i = 0; i < 2; ++i) Ml10_Text[i] = make<QLineEdit>(QStringLiteral("Ml10_Text(%1)").arg(i), f);
    setSecret(ML6, false);
    setSecret(Ml10_Text[1], false);
    Ml10[0] = captioned(make<QCheckBox>("Ml10(0)", f), 98, "SMTPサーバは認証が必要");
    Ml10[1] = captioned(make<QCheckBox>("Ml10(1)", f), 92, "CRAM-MD5 ");
    ML9 = captioned(make<QCheckBox>("ML9", f), 93, "POP Before SMTP");
    hidouki = captioned(make<QCheckBox>("hidouki", f), -1, "非同期送信");
    Label9[0] = label(f, {"Label9(0)", 5, "メールアドレス"}, ML8);
    Label9[1] = label(f, {"Label9(1)", 102, "ユーザ"}, Ml10_Text[0]);
    Label9[2] = label(f, {"Label9(2)", 3, "パスワード"}, Ml10_Text[1]);
    auto row = [&](int r, QLabel* l, QLineEdit* e, QLineEdit* e2 = nullptr) {
        g->addWidget(l, r, 0);
        g->addWidget(e, r, 1, 1, e2 ? 1 : 2);
        if (!e2) return;
        // A port box shows a caption of its own beside it.
        auto* port = new QHBoxLayout;
        port->addWidget(label(f, {r == 0 ? "LabelPort(0)" : "LabelPort(1)", -1, "ポート"}, e2));
        port->addWidget(e2, 1);
        g->addLayout(port, r, 2);
    };
    QLabel* smtp = label(f, {"Label6", 97, "SMTPサーバ"}, ML1);
    QLabel* pop = label(f, {"Label5", 94, "POPサーバ"}, ML3);
    row(0, smtp, ML1, ML2);
    row(1, pop, ML3, ML4);
    // The port boxes share their server's label; without a name of their own a screen reader
    // would call both by the frame's title.
    const auto portNames = [this, smtp, pop] {
        ML2->setAccessibleName(smtp->text() + QString::fromUtf8(" ポート"));
        ML4->setAccessibleName(pop->text() + QString::fromUtf8(" ポート"));
    };
    portNames();
    loadTexts_.push_back(portNames);
    row(2, label(f, {"Label4", 96, "POPユーザ"}, ML5), ML5);
    row(3, label(f, {"Label7", 95, "POPパスワード"}, ML6), ML6);
    row(4, label(f, {"Label8", 14, "名前"}, ML7), ML7);
    row(5, Label9[0], ML8);
    g->addWidget(ML9, 6, 0, 1, 2);
    g->addWidget(hidouki, 6, 2);
    g->addWidget(Ml10[0], 7, 0, 1, 2);
    g->addWidget(Ml10[1], 7, 2);
    row(8, Label9[1], Ml10_Text[0]);
    row(9, Label9[2], Ml10_Text[1]);
    for (QCheckBox* c : Ml10) connect(c, &QCheckBox::toggled, this, [this] { Ml10_Click(); });
    // Tab runs down the rows as shown: the check boxes stand between the sender and the login.
    QWidget* const order[] = {ML1, ML2, ML3,     ML4,     ML5,     ML6,          ML7,
                              ML8, ML9, hidouki, Ml10[0], Ml10[1], Ml10_Text[0], Ml10_Text[1]};
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    return 10;
}

int FormParam::buildDataRange(QWidget* f, QGridLayout* g) {
    options(f, g, DR, "DR",
            {{105, "3ヶ月"}, {108, "6ヶ月"}, {104, "1年"}, {106, "3年"}, {107, "5年"}, {109, "消さない"}});
    return 2;
}

int FormParam::buildInputMode(QWidget* f, QGridLayout* g) {
    options(f, g, IM, "IM", {{87, "Felica"}, {88, "手動"}});
    return 2;
}

int FormParam::buildTimeUnit(QWidget* f, QGridLayout* g) {
    options(f, g, TU, "TU", {{68, "リアル"}, {66, "15分単位"}, {67, "30分単位"}});
    return 2;
}

int FormParam::buildReportSpan(QWidget* f, QGridLayout* g) {
    options(f, g, RS, "RS", {{-1, "1-31日"}, {-1, "16-15日"}, {-1, "21-20日"}});
    f->setEnabled(false);
    return 2;
}

int FormParam::buildInterval(QWidget* f, QGridLayout* g) {
    Text8 = numberRow(f, g, 0, "Text8", {"Label16", 70, "入室後"},
                      {"Label18", 71, QStringLiteral("分経過後は退室とする(%1)").arg(rangeText(setting::Interval))});
    return 1;
}

int FormParam::buildDigitChk(QWidget* f, QGridLayout* g) {
    return checkRows(f, g, {{&FormParam::digitchk, "digitchk", 54, "チェックディジット(末尾1文字)を無視する"}});
}

int FormParam::buildPoints(QWidget* f, QGridLayout* g) {
    TextStampTime = numberRow(f, g, 0, "TextStampTime", {"Label27", 62, "1スタンプ"},
                              {"Label31", 110, "(デフォルト：時間集計単位)"});
    TextStampInterval = numberRow(f, g, 1, "TextStampInterval", {"Label28", 64, "判定幅"},
                                  {"Label32", 111, "(デフォルト：0)"});
    return 2;
}

int FormParam::buildHistory(QWidget* f, QGridLayout* g) {
    TextRireki = numberRow(f, g, 0, "TextRireki", {nullptr, -1, {}}, {"Label38", 90, "日分を表示"});
    const QString hint = QStringLiteral("(デフォルト：%1日)").arg(QLatin1String(setting::History.fallback));
    g->addWidget(label(f, {"Label34", 112, hint}), 1, 1, 1, 2);
    fillWhenEmpty(TextRireki, ParamSection::History, setting::History);
    return 2;
}

int FormParam::buildNotice(QWidget* f, QGridLayout* g) {
    return checkRows(f, g, {{&FormParam::IF1, "IF1", 85, "する"}});
}

int FormParam::buildSounds(QWidget* f, QGridLayout* g) {
    Text4 = make<QLineEdit>("Text4", f);
    Text5 = make<QLineEdit>("Text5", f);
    Text6 = make<QLineEdit>("Text6", f);
    Command11 = make<QPushButton>("Command11", f);
    Command12 = make<QPushButton>("Command12", f);
    Command13 = make<QPushButton>("Command13", f);
    Command11->setToolTip(QStringLiteral("サイズは354×143で設定しています"));
    QLabel* logo = label(f, {"Label13", -1, "ロゴ"}, Text4);
    const std::tuple<QLabel*, QLineEdit*, QPushButton*> rows[] = {
        {logo, Text4, Command11},
        {label(f, {"Label14", 80, "入室"}, Text5), Text5, Command12},
        {label(f, {"Label15", 78, "退室"}, Text6), Text6, Command13}};
    int r = 0;
    for (const auto& [l, e, b] : rows) {
        b->setText(QStringLiteral("…"));
        g->addWidget(l, r, 0);
        g->addWidget(e, r, 1);
        g->addWidget(b, r++, 2);
    }
    // The logo row is kept but never shown. Tab runs along each row to its "…".
    for (QWidget* w : std::initializer_list<QWidget*>{logo, Text4, Command11}) w->hide();
    setTabOrder(Text5, Command12);
    setTabOrder(Command12, Text6);
    setTabOrder(Text6, Command13);
    connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
    connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
    connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
    return r;
}

int FormParam::buildStartUp(QWidget* f, QGridLayout* g) {
    return checkRows(f, g, {{&FormParam::Check1, "Check1", 59, "Felica読込自動起動する"},
                            {&FormParam::Check2, "Check2", 60, "入退室画面を起動する"}});
}

int FormParam::buildCardNames(QWidget* f, QGridLayout* g) {
    Text9 = textRow(f, g, 0, "Text9", {"Label17", 51, "名称1"});
    Text10 = textRow(f, g, 1, "Text10", {"Label19", 52, "名称2"});
    return 2;
}

int FormParam::buildMessages(QWidget* f, QGridLayout* g) {
    TextInMsg = textRow(f, g, 0, "TextInMsg", {"Label23", 80, "入室"});
    TextOutMsg = textRow(f, g, 1, "TextOutMsg", {"Label22", 78, "退室"});
    const Caption notes[] = {{"Label26", 79, "退室時には以下の値を差し込むことができます。"},
                             {"Label24", 168, "{STAY}"},
                             {"Label25", 169, "{POINT}"}};
    int r = 2;
    for (const Caption& c : notes) g->addWidget(label(f, c), r++, 0, 1, 3);
    return r;
}

int FormParam::buildColours(QWidget* f, QGridLayout* g) {
    const std::pair<int, const char*> buttons[] = {{75, "入室時"}, {73, "退室時"}};
    for (int i = 0; i < 2; ++i) {
        auto* b = make<QPushButton>(QStringLiteral("colorbtn(%1)").arg(i), f);
        colorbtn[size_t(i)] = captioned(b, buttons[i].first, buttons[i].second);
        g->addWidget(b, 0, i);
        connect(b, &QPushButton::clicked, this, [this, i] { colorbtn_Click(i); });
    }
    T_Font = textRow(f, g, 1, "T_Font", {"Label20", 76, "フォントサイズ"});
    g->addWidget(label(f, {"Label21", 74, QStringLiteral("デフォルトは%1").arg(QLatin1String(setting::FontSize.fallback))}), 2, 1, 1, 2);
    fillWhenEmpty(T_Font, ParamSection::Colours, setting::FontSize);
    return 3;
}

void FormParam::captions() {
    for (const auto& show : loadTexts_) show();
    // Inputs that share a caption get names of their own, which the captions above just reset:
    // the sounds and the messages sections each have an entry and an exit box, and the new
    // password is typed twice, the second time to confirm it.
    for (QLineEdit* box : {Text5, Text6, TextInMsg, TextOutMsg}) style::NameInFrame(box, box->accessibleName());
    Text7->setAccessibleName(Text7->accessibleName() + QString::fromUtf8(" (確認)"));
    // Every section has its own 更新, and each sound box its own "…": read with what they serve.
    for (size_t k = 0; k < update_.size(); ++k)
        if (frame_[k]) style::NameButtonFor(update_[k], frame_[k]->title(), update_[k]->text());
    Command12->setAccessibleName(Text5->accessibleName() + QString::fromUtf8(" 参照"));
    Command13->setAccessibleName(Text6->accessibleName() + QString::fromUtf8(" 参照"));
}

void FormParam::Form_Load() {
    captions();
    const Settings stored = Settings::Load();
    loaded_.fill(stored);
    show(ParamSettings::FromSettings(stored));
    // Filling the inputs raised their notices; every section starts unchanged.
    for (QPushButton* b : update_) b->setEnabled(false);
    authRule();
}

// Shows the section as stored now; the other sections keep what they hold, changed or not.
void FormParam::loadSection(ParamSection section) {
    std::array<bool, kParamSections> changed{};
    for (size_t i = 0; i < update_.size(); ++i) changed[i] = update_[i]->isEnabled();
    loaded_[at(section)] = Settings::Load();
    ParamState p = state();
    ParamSettings::TakeSection(section, p, ParamSettings::FromSettings(loaded_[at(section)]));
    show(p);
    changed[at(section)] = false;
    for (size_t i = 0; i < update_.size(); ++i) update_[i]->setEnabled(changed[i]);
    authRule();
}

// Which input shows which value of the state: the load shows by it and the save reads by it.
struct FormParam::Inputs {
    std::vector<std::pair<QLineEdit*, QString ParamState::*>> texts;
    std::vector<std::pair<QCheckBox*, bool ParamState::*>> checks;
    std::vector<std::pair<std::span<QRadioButton* const>, int ParamState::*>> options;
};

FormParam::Inputs FormParam::inputs() const {
    using P = ParamState;
    return {{{ML1, &P::ML1}, {ML2, &P::ML2}, {ML3, &P::ML3}, {ML4, &P::ML4}, {ML5, &P::ML5}, {ML6, &P::ML6},
             {ML7, &P::ML7}, {ML8, &P::ML8}, {Ml10_Text[0], &P::AuthUser}, {Ml10_Text[1], &P::AuthPassword},
             {Text8, &P::Interval}, {TextStampTime, &P::StampTime}, {TextStampInterval, &P::StampInterval},
             {TextRireki, &P::History}, {Text4, &P::Logo}, {Text5, &P::InSound}, {Text6, &P::OutSound},
             {Text9, &P::Name1}, {Text10, &P::Name2}, {TextInMsg, &P::MsgIn}, {TextOutMsg, &P::MsgOut},
             {T_Font, &P::Font}},
            {{ML9, &P::ML9}, {Ml10[0], &P::Auth}, {Ml10[1], &P::AuthMd5}, {hidouki, &P::Hidouki},
             {digitchk, &P::DigitChk}, {IF1, &P::MailNotices}, {Check1, &P::AutoRead}, {Check2, &P::IoStart}},
            {{DR, &P::DataRange}, {IM, &P::InputMode}, {TU, &P::TimeUnit}, {RS, &P::ReportSpan}}};
}

void FormParam::show(const ParamState& p) {
    const Inputs in = inputs();
    for (const auto& [box, text] : in.texts) box->setText(p.*text);
    for (const auto& [box, ticked] : in.checks) box->setChecked(p.*ticked);
    for (const auto& [buttons, index] : in.options)
        if (p.*index >= 0 && p.*index < int(buttons.size())) buttons[size_t(p.*index)]->setChecked(true);
    colour_ = {p.Colour1, p.Colour2};
    hidoukiFound_ = p.Hidouki_Found;
    paintColour(0);
    paintColour(1);
}

ParamState FormParam::state() const {
    ParamState p;
    const Inputs in = inputs();
    for (const auto& [box, text] : in.texts) p.*text = box->text();
    for (const auto& [box, ticked] : in.checks) p.*ticked = box->isChecked();
    for (const auto& [buttons, index] : in.options) {
        const auto chosen = std::find_if(buttons.begin(), buttons.end(), [](const QRadioButton* b) { return b->isChecked(); });
        p.*index = chosen == buttons.end() ? -1 : int(chosen - buttons.begin());
    }
    p.Hidouki_Found = hidoukiFound_;
    p.Colour1 = colour_[0];
    p.Colour2 = colour_[1];
    return p;
}

void FormParam::Update_Click(ParamSection section) { saveSection(section); }

bool FormParam::saveSection(ParamSection section) {
    // The click takes the focus from the box first, so an emptied box is filled before the save.
    for (const auto& [sec, box] : fills_)
        if (sec == section) emit box->editingFinished();
    bool saved = false;
    if (section == ParamSection::Password) {
        const auto change = ParamSettings::ChangeAdminCode(Db(), Text1->text(), Text2->text(), Text7->text());
        Session().LoginCode = change.codeAfter(Session().LoginCode);
        MsgBox(OutcomeText(change.outcome), MsgButtons::Ok, this);
        saved = change.outcome.saved();
        if (saved) savedCodes_ = codes();
    } else {
        ParamState p = state();
        saved = ShowFrameSave(ParamSettings::Save(Db(), section, p, loaded_[at(section)]), this,
                              [this, section] { loadSection(section); });
    }
    if (saved) update_[at(section)]->setEnabled(false);
    return saved;
}

std::array<QString, 3> FormParam::codes() const { return {Text1->text(), Text2->text(), Text7->text()}; }

// What the section shows now against what it was loaded from: a section shows its rows as
// FromSettings makes them, after the load, a save or a refusal for another program's change.
bool FormParam::sectionChanged(ParamSection section) const {
    if (section == ParamSection::Password) return codes() != savedCodes_;
    return ParamSettings::SectionChanged(section, state(), loaded_[at(section)]);
}

bool FormParam::hasUnsavedChanges() const {
    const std::span<const SectionInfo> sections = Sections();
    return std::any_of(sections.begin(), sections.end(), [this](const SectionInfo& s) { return sectionChanged(s.section); });
}

bool FormParam::saveChanges() {
    // A section refused for another program's change shows that program's values: the screen
    // stays open for them to be checked.
    bool all = true;
    for (const SectionInfo& s : Sections())
        if (sectionChanged(s.section)) all = saveSection(s.section) && all;
    return all && !hasUnsavedChanges();
}

void FormParam::paintColour(int index) {
    QPushButton* b = colorbtn[size_t(index)];
    if (const auto& c = colour_[size_t(index)]) {
        QPalette p = b->palette();
        p.setColor(QPalette::Button, style::ColourFromNumber(*c));
        b->setPalette(p);
        b->setAutoFillBackground(true);
    }
}

void FormParam::colorbtn_Click(int index) {
    update_[at(ParamSection::Colours)]->setEnabled(true);
    const QColor initial = colour_[size_t(index)] ? style::ColourFromNumber(*colour_[size_t(index)]) : QColor(Qt::white);
    if (const auto chosen = PickColour(initial, QStringLiteral("色の選択"), this)) {
        colour_[size_t(index)] = style::NumberFromColour(*chosen);
        paintColour(index);
    }
}

void FormParam::browse(QLineEdit* box, bool sound) {
    const QString folder = QDir(ProgramFolder()).filePath(sound ? QStringLiteral("sound") : QString());
    const QString chosen = PickFile(sound ? QStringLiteral("音声ファイル (*.wav)")
                                          : QStringLiteral("画像ファイル (*.bmp *.gif *.jpg *.jpeg)"),
                                    folder, this);
    if (chosen.isEmpty()) return;  // cancelled: the box keeps its text
    // A sound the station cannot play is refused at once; a playable one joins sound/ on the save.
    const QString refused =
        sound ? ParamSettings::SoundRefusal(box == Text5 ? ParamSettings::SoundBox::In : ParamSettings::SoundBox::Out, chosen)
              : QString();
    if (!refused.isEmpty()) MsgBox(OutcomeText(SaveOutcome::Refused(refused)), MsgButtons::Ok, this);
    else box->setText(chosen);
}

void FormParam::Command11_Click() { browse(Text4, false); }
void FormParam::Command12_Click() { browse(Text5, true); }
void FormParam::Command13_Click() { browse(Text6, true); }

void FormParam::Ml10_Click() {
    update_[at(ParamSection::Mail)]->setEnabled(true);
    authRule();
}

void FormParam::authRule() {
    const bool on = Ml10[0]->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Ml10[1]), static_cast<QWidget*>(Ml10_Text[0]),
                       static_cast<QWidget*>(Ml10_Text[1]), static_cast<QWidget*>(Label9[1]),
                       static_cast<QWidget*>(Label9[2])})
        w->setEnabled(on);
}

}  // namespace kp
