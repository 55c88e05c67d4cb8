#include "main/settings/FormLabel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/data/Database.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "main/settings/FrameSave.h"
#include "main/shell/MsgBox.h"

namespace kp {

FormLabel::FormLabel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormLabel"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(11));
    // The menu names at the left; the station's and the person's names at the right, with the
    // save button below them.
    auto* layout = new QGridLayout(this);
    // Menu buttons 1-9 and 13, the station's buttons 10-12, the person fields.
    const struct {
        const char* title;
        std::vector<int> rows;
        const char* note;
        int row, column, rowSpan;
    } sections[] = {
        {"メニューボタン名の設定", {0, 1, 2, 3, 4, 5, 6, 7, 8, 12},
         "注）長い名称にするとメニュー画面が2段表示に\n　　なる場合があります。画面を見ながら適切な内容に\n　　設定してください。",
         0, 0, 3},
        {"入退室画面 名称の設定", {9, 10, 11}, nullptr, 0, 1, 1},
        {"ﾒﾝﾊﾞｰ情報 名称の設定", {13, 14, 15, 16, 17, 18}, nullptr, 1, 1, 1},
    };
    for (const auto& s : sections) {
        auto* box = new QGroupBox(QString::fromUtf8(s.title), this);
        auto* g = new QGridLayout(box);
        int r = 0;
        for (int i : s.rows) {
            const LabelRowInfo& info = LabelRows()[size_t(i)];
            QString caption = QString::fromUtf8(info.caption);
            // The dummies draw the menu: buttons beside menu and station names, plain labels
            // beside the person fields.
            QWidget* dummy = nullptr;
            if (i < 13) {
                auto* b = new QPushButton(caption, box);
                b->setFocusPolicy(Qt::NoFocus);
                dummy = b;
            } else {
                if (i >= 17) caption += QStringLiteral(" 数値項目");
                dummy = new QLabel(caption, box);
            }
            auto* edit = new QLineEdit(box);
            edit->setObjectName(QLatin1String(info.box));
            edit->setAccessibleName(QString::fromUtf8(info.caption));
            Boxes[size_t(i)] = edit;
            g->addWidget(dummy, r, 0);
            g->addWidget(edit, r, 1);
            ++r;
        }
        if (s.note) g->addWidget(new QLabel(QString::fromUtf8(s.note), box), r, 0, 1, 2);
        layout->addWidget(box, s.row, s.column, s.rowSpan, 1, Qt::AlignTop);
    }
    Command2 = new QPushButton(QStringLiteral("登録"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // One of the boxes names the station's own 登録 button: this one is read as what it saves.
    Command2->setAccessibleName(windowTitle() + QString::fromUtf8("を登録"));
    layout->addWidget(Command2, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    layout->setRowStretch(2, 1);
    connect(Command2, &QPushButton::clicked, this, &FormLabel::Command2_Click);
    Form_Load();
}

void FormLabel::Form_Load() {
    loaded_ = Settings::Load();
    const LabelTexts texts = LabelSettings::FromSettings(loaded_);
    for (size_t i = 0; i < texts.size(); ++i) Boxes[i]->setText(texts[i]);
}

LabelTexts FormLabel::texts() const {
    LabelTexts texts;
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = Boxes[i]->text();
    return texts;
}

void FormLabel::Command2_Click() { save(); }

bool FormLabel::save() { return ShowFrameSave(LabelSettings::Save(Db(), texts(), loaded_), this, [this] { Form_Load(); }); }

bool FormLabel::hasUnsavedChanges() const { return texts() != LabelSettings::FromSettings(loaded_); }

// A save refused for another program's change shows that program's names: the screen stays open.
bool FormLabel::saveChanges() { return save() && !hasUnsavedChanges(); }

}  // namespace kp
