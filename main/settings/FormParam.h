#pragma once
// The settings screen: station, display, points, data, input, report, mail and administrator
// code, in framed sections that each save on their own. It only shows and forwards; the rules are
// ParamSettings'.
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "main/data/Settings.h"
#include "main/settings/ParamSettings.h"
#include "main/shell/UnsavedChanges.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kp {

struct SettingDef;

class FormParam : public QWidget, public UnsavedChanges {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormParam(QWidget* parent = nullptr);

    void Form_Load();
    // The update button of a section, and its click.
    QPushButton* UpdateButton(ParamSection section) const { return update_[static_cast<size_t>(section)]; }
    void Update_Click(ParamSection section);
    void colorbtn_Click(int index);
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void Ml10_Click();
    bool Hidouki_Found() const { return hidoukiFound_; }
    // A section holds changes while its inputs differ from what it was last loaded from or saved
    // as (an update button enabled by a change typed and erased again holds none); saving
    // presses the update button of each such section.
    bool hasUnsavedChanges() const override;
    bool saveChanges() override;
    // The colour a colour button stands for (unset while none is known).
    std::optional<long long> ButtonColour(int index) const { return colour_[static_cast<size_t>(index)]; }

    // Controls, named as the screen names them
    QLineEdit *Text1, *Text2, *Text7, *ML1, *ML2, *ML3, *ML4, *ML5, *ML6, *ML7, *ML8;
    std::array<QLineEdit*, 2> Ml10_Text{};
    std::array<QCheckBox*, 2> Ml10{};
    QCheckBox *ML9, *hidouki, *digitchk, *IF1, *Check1, *Check2;
    std::array<QLabel*, 3> Label9{};
    std::array<QRadioButton*, 6> DR{};
    std::array<QRadioButton*, 2> IM{};
    std::array<QRadioButton*, 3> TU{};
    std::array<QRadioButton*, 3> RS{};
    QLineEdit *Text8, *TextStampTime, *TextStampInterval, *TextRireki, *Text4, *Text5, *Text6, *Text9, *Text10;
    QLineEdit *TextInMsg, *TextOutMsg, *T_Font;
    std::array<QPushButton*, 2> colorbtn{};
    QPushButton *Command11, *Command12, *Command13;

private:
    struct SectionInfo;
    struct Caption;
    struct CheckRow;
    struct Inputs;
    static std::span<const SectionInfo> Sections();
    Inputs inputs() const;
    void build();
    // One builder a section: it lays out the section's rows in its frame's grid and returns the
    // row that takes the update button.
    int buildPassword(QWidget* f, QGridLayout* g);
    int buildMail(QWidget* f, QGridLayout* g);
    int buildDataRange(QWidget* f, QGridLayout* g);
    int buildInterval(QWidget* f, QGridLayout* g);
    int buildDigitChk(QWidget* f, QGridLayout* g);
    int buildPoints(QWidget* f, QGridLayout* g);
    int buildHistory(QWidget* f, QGridLayout* g);
    int buildInputMode(QWidget* f, QGridLayout* g);
    int buildTimeUnit(QWidget* f, QGridLayout* g);
    int buildNotice(QWidget* f, QGridLayout* g);
    int buildSounds(QWidget* f, QGridLayout* g);
    int buildStartUp(QWidget* f, QGridLayout* g);
    int buildCardNames(QWidget* f, QGridLayout* g);
    int buildMessages(QWidget* f, QGridLayout* g);
    int buildColours(QWidget* f, QGridLayout* g);
    int buildReportSpan(QWidget* f, QGridLayout* g);
    // Row pieces shared by the builders.
    template <class W> W* make(const QString& name, QWidget* parent);
    template <class L = QLabel> L* label(QWidget* f, const Caption& c, QWidget* input = nullptr);
    template <class B> B* captioned(B* button, int entry, const char* design);
    QLineEdit* textRow(QWidget* f, QGridLayout* g, int row, const char* name, const Caption& c);
    QLineEdit* numberRow(QWidget* f, QGridLayout* g, int row, const char* name, const Caption& before,
                         const Caption& after);
    int checkRows(QWidget* f, QGridLayout* g, std::initializer_list<CheckRow> rows);
    void options(QWidget* f, QGridLayout* g, std::span<QRadioButton*> buttons, const char* prefix,
                 std::initializer_list<std::pair<int, const char*>> captions);
    void fillWhenEmpty(QLineEdit* box, ParamSection section, const SettingDef& setting);
    void notifyChanges(QWidget* f, ParamSection section);

    void captions();
    void show(const ParamState& p);
    void loadSection(ParamSection section);
    // The save of a section as its update button makes it; true when it was saved.
    bool saveSection(ParamSection section);
    ParamState state() const;
    bool sectionChanged(ParamSection section) const;
    std::array<QString, 3> codes() const;
    void paintColour(int index);
    void authRule();
    void browse(QLineEdit* box, bool sound);

    std::array<QPushButton*, kParamSections> update_{};
    std::array<QGroupBox*, kParamSections> frame_{};
    std::array<std::optional<long long>, 2> colour_{};
    // What each section was last loaded from: its save writes only what differs from it.
    std::array<Settings, kParamSections> loaded_;
    // The administrator codes as typed when last saved: the screen never fills them.
    std::array<QString, 3> savedCodes_{};
    bool hidoukiFound_ = false;
    // What each load sets from the text tables: titles, captions (which also name their inputs).
    std::vector<std::function<void()>> loadTexts_;
    // Boxes that fill themselves when left empty, by section.
    std::vector<std::pair<ParamSection, QLineEdit*>> fills_;
};

}  // namespace kp
