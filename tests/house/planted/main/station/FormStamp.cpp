// A screen: it may read the program's globals and show messages.
#include <QLabel>

namespace kp {

void FormStamp::show() {
    label->setText(Session().LoginCode);
    Settings s = Settings::Load();
    MsgBox(QString(), MsgButtons::Ok, this);
}

}  // namespace kp
