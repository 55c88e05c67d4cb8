#pragma once
// The settings screen: station, display, points, data, input, report, mail and administrator
// code, in framed sections that each save on their own. It only shows and forwards; the rules are
// ParamSettings'.
#include <QWidget>
#include <array>
#include <optional>

#include "main/settings/ParamSettings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kp {

class FormParam : public QWidget {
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
    void build();
    void captions();
    void show(const ParamState& p);
    ParamState state() const;
    void paintColour(int index);
    void authRule();
    void browse(QLineEdit* box, bool sound);
    template <class W> W* make(const QString& name, QWidget* parent);
    QLabel* label(const QString& name, const QString& design, QWidget* parent);

    std::array<QPushButton*, kParamSections> update_{};
    std::array<QGroupBox*, kParamSections> frame_{};
    std::array<std::optional<long long>, 2> colour_{};
    bool hidoukiFound_ = false;
};

}  // namespace kp
