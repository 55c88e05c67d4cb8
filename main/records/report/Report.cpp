/*
 * Registers FormReport as toolbar screen 8; each opening builds a new FormReport.
 */
#include "main/records/report/Report.h"

#include "main/records/report/FormReport.h"
#include "main/shell/Screens.h"

namespace kp {

void RegisterReport() {
    RegisterScreen(8, QStringLiteral("FormReport"), [] { return static_cast<QWidget*>(new FormReport); });
}

}  // namespace kp
