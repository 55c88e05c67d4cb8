#pragma once
// The state the screens of the main program share, kept in one place. The names are those the
// screens use; each is documented where it is set and read.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "main/data/Database.h"
#include "main/data/Value.h"

namespace kp {

class CmdExec;

struct AppState {
    // Database and texts
    std::unique_ptr<Database> DbConnection;
    QStringList MsgText;      // Label.ini [MESSAGE] M00..M49
    QStringList ButtonText;   // [BUTTON] B00..B19
    QStringList AppNameText;  // [APPNAME] A00..A02
    QStringList MenuText;     // [MENU] M00..M19
    QStringList LabelText;    // [LABEL] L000..L270

    // Operator and toolbar
    QString LoginCode;             // empty when nobody is logged in
    bool AutoStartInOut = false;   // open the station when the login ends
    bool MaintenanceRight = false; // rights position 17
    std::shared_ptr<CmdExec> CmdExecObject;
    bool StopRequested = false;    // true while the station is not reading cards

    // Copies of settings rows
    Value wName1, wName2, wColor0, wColor1, wColor2;
    Value wFelica, wDigitChk, wFONT, Target_Style;
    Value wMsgIn, wMsgOut, wMsgCIn, wMsgCOut;
    Value StampTime, StampInterval;
    Value MaxNumOfRooms, MaxNumOfMsg, MaxNumOfRefused, LeavingMode, AnotherWindows, WaitSec;

    // Station state and the results of its dialogs
    Value NumberOfRooms;
    Value SelectedTarget;
    Value LeaveMethod;             // "001" leave for good, "002" step out
    bool CancelRequested = false;
    Value MsgPerson;
    QString MailLogPath;
    bool ZaisekiNewRecord = false;
};

// The program's one state.
AppState& App();
// The open connection; throws DbError when there is none.
Database& Db();
// Text table entries by number; a number outside the loaded range gives "ERROR".
QString MsgText(int n);
QString ButtonText(int n);
QString AppNameText(int n);
QString MenuText(int n);
QString LabelText(int n);

}  // namespace kp
