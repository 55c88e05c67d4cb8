#pragma once
// The windows of the program that are no screen of the main window: the station's dialogs,
// loaded with the purposes stored, and the notice status and card windows.
#include <QWidget>
#include <vector>

#include "main/data/Settings.h"
#include "main/data/VisitPurpose.h"
#include "main/records/notices/FormStatus.h"
#include "main/register/FormBarCodeInfo.h"
#include "main/station/FormFull.h"
#include "main/station/FormMsgSHow.h"
#include "main/station/Leave.h"
#include "main/station/Purpose.h"

namespace kptest {

struct StationWindows {
    kp::FormMokuteki purpose;
    kp::FormTargetButton buttons;
    kp::FormCMethod leave;
    kp::FormFull full;
    kp::FormMsgSHow message{{"Taro", "Hello", "", "2026/04/01 09:00"}, [] {}};
    kp::FormStatus status;
    kp::FormBarCodeInfo card;

    StationWindows() {
        purpose.Form_Load();
        buttons.Form_Load(kp::PurposeRows(kp::Settings::Load()));
        leave.Form_Load();
        full.Form_Load();
        message.Form_Load();
    }
    std::vector<QWidget*> all() { return {&purpose, &buttons, &leave, &full, &message, &status, &card}; }
};

}  // namespace kptest
