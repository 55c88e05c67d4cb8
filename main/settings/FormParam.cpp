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
#include <QVBoxLayout>
#include <functional>

#include "main/data/Clock.h"
#include "main/data/Database.h"
#include "main/data/Settings.h"
#include "main/data/SettingsNotice.h"
#include "main/data/TextTables.h"
#include "main/settings/Pickers.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"

namespace kp {
namespace {

struct SectionInfo {
    ParamSection section;
    const char* frame;
    int caption;  // LabelText entry; -1 keeps the design text
    const char* design;
    const char* button;
};

// In the order of the two columns, top to bottom; the hidden report-period section last.
const SectionInfo kSections[] = {
    {ParamSection::Password, "Frame1", 55, "管理者パスワード", "Command2"},
    {ParamSection::Mail, "Frame2", 91, "メール環境", "Command4"},
    {ParamSection::DataRange, "Frame3", 103, "履歴データ保持期間", "Command5"},
    {ParamSection::Interval, "Frame10", 69, "入退室受付インターバル", "Command14"},
    {ParamSection::DigitChk, "Frame14", 53, "カード読み取り時の設定", "Command17"},
    {ParamSection::Points, "Frame16", 61, "在室時間をスタンプ換算", "Command19"},
    {ParamSection::History, "Frame17", 89, "入退室履歴表示条件", "Command20"},
    {ParamSection::InputMode, "Frame4", 86, "入退室入力方式", "Command6"},
    {ParamSection::TimeUnit, "Frame5", 65, "時間集計単位", "Command7"},
    {ParamSection::Notice, "Frame6", 84, "入退室時メール通知", "Command8"},
    {ParamSection::Sounds, "Frame9", 81, "入退室時音声", "Command3"},
    {ParamSection::StartUp, "Frame11", 58, "起動時設定", "Command15"},
    {ParamSection::CardNames, "Frame12", 50, "カード作成時設定(名称2は所在表示も利用します)", "Command1"},
    {ParamSection::Messages, "Frame15", 77, "入退室時メッセージ(下段)", "Command18"},
    {ParamSection::Colours, "Frame13", 72, "入退室画面背景色の設定", "Command16"},
    {ParamSection::ReportSpan, "Frame7", -1, "期間集計初期値", "Command9"},
};
constexpr int kLeftColumn = 7;  // the first seven sections

size_t at(ParamSection s) { return static_cast<size_t>(s); }

// Captions set at load: control name and LabelText entry.
const std::pair<const char*, int> kLabelCaptions[] = {
    {"Label1", 57},     {"Label2", 56},     {"Label3", 56},     {"ML9", 93},        {"Ml10(0)", 98},
    {"Ml10(1)", 92},    {"Label6", 97},     {"Label5", 94},     {"Label4", 96},     {"Label7", 95},
    {"Label8", 14},     {"Label9(0)", 5},   {"Label9(1)", 102}, {"Label9(2)", 3},   {"DR1", 105},
    {"DR2", 108},       {"DR3", 104},       {"DR4", 106},       {"DR5", 107},       {"DR6", 109},
    {"Label16", 70},    {"Label18", 71},    {"digitchk", 54},   {"Label27", 62},    {"Label31", 110},
    {"Label28", 64},    {"Label32", 111},   {"Label38", 90},    {"Label34", 112},   {"IM1", 87},
    {"IM2", 88},        {"TU1", 68},        {"TU2", 66},        {"TU3", 67},        {"IF1", 85},
    {"Label14", 80},    {"Label15", 78},    {"Check1", 59},     {"Check2", 60},     {"Label17", 51},
    {"Label19", 52},    {"Label23", 80},    {"Label22", 78},    {"Label26", 79},    {"Label24", 168},
    {"Label25", 169},   {"colorbtn(0)", 75}, {"colorbtn(1)", 73}, {"Label20", 76},  {"Label21", 74},
};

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

}  // namespace

template <class W>
W* FormParam::make(const QString& name, QWidget* parent) {
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

QLabel* FormParam::label(const QString& name, const QString& design, QWidget* parent) {
    auto* l = make<QLabel>(name, parent);
    l->setText(design);
    return l;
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
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    std::array<QGridLayout*, kParamSections> grid{};
    int n = 0;
    for (const SectionInfo& s : kSections) {
        auto* box = make<QGroupBox>(QLatin1String(s.frame), this);
        box->setTitle(QString::fromUtf8(s.design));
        auto* g = new QGridLayout(box);
        auto* button = make<QPushButton>(QLatin1String(s.button), box);
        button->setText(QStringLiteral("更新"));
        connect(button, &QPushButton::clicked, this, [this, sec = s.section] { Update_Click(sec); });
        frame_[at(s.section)] = box;
        update_[at(s.section)] = button;
        grid[at(s.section)] = g;
        if (s.section != ParamSection::ReportSpan) (n++ < kLeftColumn ? left : right)->addWidget(box);
        else box->hide();
    }
    left->addStretch(1);
    right->addStretch(1);
    auto enable = [this](ParamSection s) { return [this, s] { update_[at(s)]->setEnabled(true); }; };
    auto onEdit = [&](QLineEdit* e, ParamSection s) { connect(e, &QLineEdit::textChanged, this, enable(s)); };
    auto onToggle = [&](QAbstractButton* b, ParamSection s) { connect(b, &QAbstractButton::toggled, this, enable(s)); };
    auto finish = [&](ParamSection s, int row) { grid[at(s)]->addWidget(update_[at(s)], row, 0, 1, -1, Qt::AlignRight); };

    // Administrator password
    {
        QWidget* f = frame_[at(ParamSection::Password)];
        QGridLayout* g = grid[at(ParamSection::Password)];
        Text1 = make<QLineEdit>("Text1", f);
        Text2 = make<QLineEdit>("Text2", f);
        Text7 = make<QLineEdit>("Text7", f);
        auto* repeat = new ClickLabel(QStringLiteral("新しいパスワード"), f);
        repeat->setObjectName(QStringLiteral("Label3"));
        repeat->onClick = enable(ParamSection::Password);
        const QList<QPair<QLabel*, QLineEdit*>> rows = {
            {label("Label1", "現在のパスワード", f), Text1}, {label("Label2", "新しいパスワード", f), Text2}, {repeat, Text7}};
        for (int r = 0; r < rows.size(); ++r) {
            setSecret(rows[r].second, true);
            style::SetCaption(rows[r].first, rows[r].second, rows[r].first->text());
            g->addWidget(rows[r].first, r, 0);
            g->addWidget(rows[r].second, r, 1);
            onEdit(rows[r].second, ParamSection::Password);
        }
        finish(ParamSection::Password, 3);
    }
    // Mail
    {
        QWidget* f = frame_[at(ParamSection::Mail)];
        QGridLayout* g = grid[at(ParamSection::Mail)];
        ML1 = make<QLineEdit>("ML1", f);
        ML2 = make<QLineEdit>("ML2", f);
        ML3 = make<QLineEdit>("ML3", f);
        ML4 = make<QLineEdit>("ML4", f);
        ML5 = make<QLineEdit>("ML5", f);
        ML6 = make<QLineEdit>("ML6", f);
        ML7 = make<QLineEdit>("ML7", f);
        ML8 = make<QLineEdit>("ML8", f);
        setSecret(ML6, false);
        for (int i = 0; i < 2; ++i) {
            Ml10[size_t(i)] = make<QCheckBox>(QStringLiteral("Ml10(%1)").arg(i), f);
            Ml10_Text[size_t(i)] = make<QLineEdit>(QStringLiteral("Ml10_Text(%1)").arg(i), f);
        }
        setSecret(Ml10_Text[1], false);
        Ml10[0]->setText(QStringLiteral("SMTPサーバは認証が必要"));
        Ml10[1]->setText(QStringLiteral("CRAM-MD5 "));
        ML9 = make<QCheckBox>("ML9", f);
        ML9->setText(QStringLiteral("POP Before SMTP"));
        hidouki = make<QCheckBox>("hidouki", f);
        hidouki->setText(QStringLiteral("非同期送信"));
        Label9[0] = label("Label9(0)", "メールアドレス", f);
        Label9[1] = label("Label9(1)", "ユーザ", f);
        Label9[2] = label("Label9(2)", "パスワード", f);
        auto row = [&](int r, QLabel* l, QLineEdit* e, QLineEdit* e2 = nullptr) {
            style::SetCaption(l, e, l->text());
            g->addWidget(l, r, 0);
            g->addWidget(e, r, 1, 1, e2 ? 1 : 2);
            if (e2) g->addWidget(e2, r, 2);
        };
        row(0, label("Label6", "SMTPサーバ", f), ML1, ML2);
        row(1, label("Label5", "POPサーバ", f), ML3, ML4);
        row(2, label("Label4", "POPユーザ", f), ML5);
        row(3, label("Label7", "POPパスワード", f), ML6);
        row(4, label("Label8", "名前", f), ML7);
        row(5, Label9[0], ML8);
        g->addWidget(ML9, 6, 0, 1, 2);
        g->addWidget(hidouki, 6, 2);
        g->addWidget(Ml10[0], 7, 0, 1, 2);
        g->addWidget(Ml10[1], 7, 2);
        row(8, Label9[1], Ml10_Text[0]);
        row(9, Label9[2], Ml10_Text[1]);
        for (QLineEdit* e : {ML1, ML2, ML3, ML4, ML5, ML6, ML7, ML8, Ml10_Text[0], Ml10_Text[1]})
            onEdit(e, ParamSection::Mail);
        onToggle(ML9, ParamSection::Mail);
        onToggle(hidouki, ParamSection::Mail);
        for (QCheckBox* c : Ml10) connect(c, &QCheckBox::toggled, this, [this] { Ml10_Click(); });
        finish(ParamSection::Mail, 10);
    }
    // Option groups
    auto options = [&](ParamSection s, auto& buttons, const char* prefix, const QStringList& designs) {
        QWidget* f = frame_[at(s)];
        for (size_t i = 0; i < buttons.size(); ++i) {
            buttons[i] = make<QRadioButton>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i + 1), f);
            buttons[i]->setText(designs[int(i)]);
            grid[at(s)]->addWidget(buttons[i], int(i) / 3, int(i) % 3);
            onToggle(buttons[i], s);
        }
        finish(s, 2);
    };
    options(ParamSection::DataRange, DR, "DR", {"3ヶ月", "6ヶ月", "1年", "3年", "5年", "消さない"});
    options(ParamSection::InputMode, IM, "IM", {"Felica", "手動"});
    options(ParamSection::TimeUnit, TU, "TU", {"リアル", "15分単位", "30分単位"});
    options(ParamSection::ReportSpan, RS, "RS", {"1-31日", "16-15日", "21-20日"});
    frame_[at(ParamSection::ReportSpan)]->setEnabled(false);

    // A right-aligned number box between its caption and its unit.
    auto numberRow = [&](ParamSection s, int r, QLineEdit*& box, const char* name, QLabel* before, QLabel* after) {
        QWidget* f = frame_[at(s)];
        box = make<QLineEdit>(QLatin1String(name), f);
        box->setAlignment(Qt::AlignRight);
        if (before) style::SetCaption(before, box, before->text());
        else box->setAccessibleName(after->text());
        if (before) grid[at(s)]->addWidget(before, r, 0);
        grid[at(s)]->addWidget(box, r, 1);
        if (after) grid[at(s)]->addWidget(after, r, 2);
        onEdit(box, s);
    };
    {
        QWidget* f = frame_[at(ParamSection::Interval)];
        numberRow(ParamSection::Interval, 0, Text8, "Text8", label("Label16", "入室後", f),
                  label("Label18", "分経過後は退室とする(0～9999)", f));
        finish(ParamSection::Interval, 1);
    }
    {
        QWidget* f = frame_[at(ParamSection::DigitChk)];
        digitchk = make<QCheckBox>("digitchk", f);
        digitchk->setText(QStringLiteral("チェックディジット(末尾1文字)を無視する"));
        grid[at(ParamSection::DigitChk)]->addWidget(digitchk, 0, 0);
        onToggle(digitchk, ParamSection::DigitChk);
        finish(ParamSection::DigitChk, 1);
    }
    {
        QWidget* f = frame_[at(ParamSection::Points)];
        numberRow(ParamSection::Points, 0, TextStampTime, "TextStampTime", label("Label27", "1スタンプ", f),
                  label("Label31", "(デフォルト：時間集計単位)", f));
        numberRow(ParamSection::Points, 1, TextStampInterval, "TextStampInterval", label("Label28", "判定幅", f),
                  label("Label32", "(デフォルト：0)", f));
        finish(ParamSection::Points, 2);
    }
    {
        QWidget* f = frame_[at(ParamSection::History)];
        numberRow(ParamSection::History, 0, TextRireki, "TextRireki", nullptr, label("Label38", "日分を表示", f));
        grid[at(ParamSection::History)]->addWidget(label("Label34", "(デフォルト：1日)", f), 1, 1, 1, 2);
        finish(ParamSection::History, 2);
        connect(TextRireki, &QLineEdit::editingFinished, this, [this] {
            if (TextRireki->text().isEmpty()) TextRireki->setText(QLatin1String(setting::History.fallback));
        });
    }
    {
        QWidget* f = frame_[at(ParamSection::Notice)];
        IF1 = make<QCheckBox>("IF1", f);
        IF1->setText(QStringLiteral("する"));
        grid[at(ParamSection::Notice)]->addWidget(IF1, 0, 0);
        onToggle(IF1, ParamSection::Notice);
        finish(ParamSection::Notice, 1);
    }
    {
        QWidget* f = frame_[at(ParamSection::Sounds)];
        QGridLayout* g = grid[at(ParamSection::Sounds)];
        Text4 = make<QLineEdit>("Text4", f);
        Text5 = make<QLineEdit>("Text5", f);
        Text6 = make<QLineEdit>("Text6", f);
        Command11 = make<QPushButton>("Command11", f);
        Command12 = make<QPushButton>("Command12", f);
        Command13 = make<QPushButton>("Command13", f);
        Command11->setToolTip(QStringLiteral("サイズは354×143で設定しています"));
        const QList<std::tuple<QLabel*, QLineEdit*, QPushButton*>> rows = {
            {label("Label13", "ロゴ", f), Text4, Command11},
            {label("Label14", "入室", f), Text5, Command12},
            {label("Label15", "退室", f), Text6, Command13}};
        for (int r = 0; r < rows.size(); ++r) {
            auto [l, e, b] = rows[r];
            b->setText(QStringLiteral("…"));
            style::SetCaption(l, e, l->text());
            g->addWidget(l, r, 0);
            g->addWidget(e, r, 1);
            g->addWidget(b, r, 2);
            onEdit(e, ParamSection::Sounds);
        }
        // The logo row is kept but never shown.
        for (QWidget* w : {static_cast<QWidget*>(std::get<0>(rows[0])), static_cast<QWidget*>(Text4),
                           static_cast<QWidget*>(Command11)})
            w->hide();
        connect(Command11, &QPushButton::clicked, this, [this] { Command11_Click(); });
        connect(Command12, &QPushButton::clicked, this, [this] { Command12_Click(); });
        connect(Command13, &QPushButton::clicked, this, [this] { Command13_Click(); });
        finish(ParamSection::Sounds, 3);
    }
    {
        QWidget* f = frame_[at(ParamSection::StartUp)];
        Check1 = make<QCheckBox>("Check1", f);
        Check1->setText(QStringLiteral("Felica読込自動起動する"));
        Check2 = make<QCheckBox>("Check2", f);
        Check2->setText(QStringLiteral("入退室画面を起動する"));
        grid[at(ParamSection::StartUp)]->addWidget(Check1, 0, 0);
        grid[at(ParamSection::StartUp)]->addWidget(Check2, 1, 0);
        onToggle(Check1, ParamSection::StartUp);
        onToggle(Check2, ParamSection::StartUp);
        finish(ParamSection::StartUp, 2);
    }
    auto textRow = [&](ParamSection s, int r, QLineEdit*& box, const char* name, QLabel* l) {
        box = make<QLineEdit>(QLatin1String(name), frame_[at(s)]);
        style::SetCaption(l, box, l->text());
        grid[at(s)]->addWidget(l, r, 0);
        grid[at(s)]->addWidget(box, r, 1, 1, 2);
        onEdit(box, s);
    };
    {
        QWidget* f = frame_[at(ParamSection::CardNames)];
        textRow(ParamSection::CardNames, 0, Text9, "Text9", label("Label17", "名称1", f));
        textRow(ParamSection::CardNames, 1, Text10, "Text10", label("Label19", "名称2", f));
        finish(ParamSection::CardNames, 2);
    }
    {
        QWidget* f = frame_[at(ParamSection::Messages)];
        QGridLayout* g = grid[at(ParamSection::Messages)];
        textRow(ParamSection::Messages, 0, TextInMsg, "TextInMsg", label("Label23", "入室", f));
        textRow(ParamSection::Messages, 1, TextOutMsg, "TextOutMsg", label("Label22", "退室", f));
        g->addWidget(label("Label26", "退室時には以下の値を差し込むことができます。", f), 2, 0, 1, 3);
        g->addWidget(label("Label24", "{STAY}", f), 3, 0, 1, 3);
        g->addWidget(label("Label25", "{POINT}", f), 4, 0, 1, 3);
        finish(ParamSection::Messages, 5);
    }
    {
        QWidget* f = frame_[at(ParamSection::Colours)];
        QGridLayout* g = grid[at(ParamSection::Colours)];
        const char* designs[] = {"入室時", "退室時"};
        for (int i = 0; i < 2; ++i) {
            colorbtn[size_t(i)] = make<QPushButton>(QStringLiteral("colorbtn(%1)").arg(i), f);
            colorbtn[size_t(i)]->setText(QString::fromUtf8(designs[i]));
            g->addWidget(colorbtn[size_t(i)], 0, i);
            connect(colorbtn[size_t(i)], &QPushButton::clicked, this, [this, i] { colorbtn_Click(i); });
        }
        textRow(ParamSection::Colours, 1, T_Font, "T_Font", label("Label20", "フォントサイズ", f));
        g->addWidget(label("Label21", "デフォルトは18", f), 2, 1, 1, 2);
        connect(T_Font, &QLineEdit::editingFinished, this, [this] {
            if (T_Font->text().isEmpty()) T_Font->setText(QLatin1String(setting::FontSize.fallback));
        });
        finish(ParamSection::Colours, 3);
    }
}

void FormParam::captions() {
    for (const SectionInfo& s : kSections) {
        if (s.caption >= 0) frame_[at(s.section)]->setTitle(LabelText(s.caption));
        if (s.section != ParamSection::ReportSpan) update_[at(s.section)]->setText(ButtonText(13));
    }
    for (const auto& [name, entry] : kLabelCaptions) {
        QWidget* w = findChild<QWidget*>(QLatin1String(name));
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(LabelText(entry));
            if (QWidget* buddy = l->buddy()) buddy->setAccessibleName(l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText(LabelText(entry));
        }
    }
}

void FormParam::Form_Load() {
    captions();
    show(ParamSettings::FromSettings(Settings::Load()));
    // Filling the inputs raised their notices; every section starts unchanged.
    for (QPushButton* b : update_) b->setEnabled(false);
    authRule();
    paintColour(0);
    paintColour(1);
    // The load passes the stored values on: screens that keep copies of them take them again.
    emit SettingsEvents().changed();
}

void FormParam::show(const ParamState& p) {
    const std::pair<QLineEdit*, const QString*> texts[] = {
        {ML1, &p.ML1}, {ML2, &p.ML2}, {ML3, &p.ML3}, {ML4, &p.ML4}, {ML5, &p.ML5}, {ML6, &p.ML6},
        {ML7, &p.ML7}, {ML8, &p.ML8}, {Ml10_Text[0], &p.AuthUser}, {Ml10_Text[1], &p.AuthPassword},
        {Text8, &p.Interval}, {TextStampTime, &p.StampTime}, {TextStampInterval, &p.StampInterval},
        {TextRireki, &p.History}, {Text4, &p.Logo}, {Text5, &p.InSound}, {Text6, &p.OutSound},
        {Text9, &p.Name1}, {Text10, &p.Name2}, {TextInMsg, &p.MsgIn}, {TextOutMsg, &p.MsgOut}, {T_Font, &p.Font}};
    for (const auto& [box, text] : texts) box->setText(*text);
    const std::pair<QCheckBox*, bool> checks[] = {
        {ML9, p.ML9}, {Ml10[0], p.Auth}, {Ml10[1], p.AuthMd5}, {hidouki, p.Hidouki}, {digitchk, p.DigitChk},
        {IF1, p.MailNotices}, {Check1, p.AutoRead}, {Check2, p.IoStart}};
    for (const auto& [box, ticked] : checks) box->setChecked(ticked);
    auto select = [](auto& buttons, int index) {
        if (index >= 0 && index < int(buttons.size())) buttons[size_t(index)]->setChecked(true);
    };
    select(DR, p.DataRange);
    select(IM, p.InputMode);
    select(TU, p.TimeUnit);
    select(RS, p.ReportSpan);
    colour_ = {p.Colour1, p.Colour2};
    hidoukiFound_ = p.Hidouki_Found;
}

ParamState FormParam::state() const {
    ParamState p;
    p.ML1 = ML1->text();
    p.ML2 = ML2->text();
    p.ML3 = ML3->text();
    p.ML4 = ML4->text();
    p.ML5 = ML5->text();
    p.ML6 = ML6->text();
    p.ML7 = ML7->text();
    p.ML8 = ML8->text();
    p.AuthUser = Ml10_Text[0]->text();
    p.AuthPassword = Ml10_Text[1]->text();
    p.ML9 = ML9->isChecked();
    p.Auth = Ml10[0]->isChecked();
    p.AuthMd5 = Ml10[1]->isChecked();
    p.Hidouki = hidouki->isChecked();
    p.Hidouki_Found = hidoukiFound_;
    auto selected = [](const auto& buttons) {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) return int(i);
        return -1;
    };
    p.DataRange = selected(DR);
    p.InputMode = selected(IM);
    p.TimeUnit = selected(TU);
    p.ReportSpan = selected(RS);
    p.MailNotices = IF1->isChecked();
    p.AutoRead = Check1->isChecked();
    p.IoStart = Check2->isChecked();
    p.DigitChk = digitchk->isChecked();
    p.Logo = Text4->text();
    p.InSound = Text5->text();
    p.OutSound = Text6->text();
    p.Interval = Text8->text();
    p.Name1 = Text9->text();
    p.Name2 = Text10->text();
    p.MsgIn = TextInMsg->text();
    p.MsgOut = TextOutMsg->text();
    p.Font = T_Font->text();
    p.StampTime = TextStampTime->text();
    p.StampInterval = TextStampInterval->text();
    p.History = TextRireki->text();
    p.Colour1 = colour_[0];
    p.Colour2 = colour_[1];
    return p;
}

void FormParam::Update_Click(ParamSection section) {
    // The click takes the focus from the box first, so an emptied box is filled before the save.
    if (section == ParamSection::Colours) emit T_Font->editingFinished();
    if (section == ParamSection::History) emit TextRireki->editingFinished();
    SaveOutcome outcome;
    if (section == ParamSection::Password) {
        outcome = ParamSettings::ChangeAdminCode(Db(), Text1->text(), Text2->text(), Text7->text());
    } else {
        ParamState p = state();
        outcome = ParamSettings::Save(Db(), section, p);
        hidoukiFound_ = p.Hidouki_Found;
    }
    if (!outcome.saved()) {
        MsgBox(OutcomeText(outcome), MsgButtons::Ok, this);
        return;
    }
    MsgBox(MsgText(12), MsgButtons::Ok, this);
    update_[at(section)]->setEnabled(false);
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
    if (!sound) {
        box->setText(chosen);
        return;
    }
    const QString stored = ParamSettings::SoundSetting(chosen);
    if (stored.isEmpty()) MsgBox(OutcomeText({30, chosen}), MsgButtons::Ok, this);
    else box->setText(stored);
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
