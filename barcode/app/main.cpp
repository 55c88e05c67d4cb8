// Kodrixcd, the barcode maker.
#include "barcode/app/KodApp.h"
#include "barcode/automation/KodBusService.h"

int main(int argc, char** argv) {
    kd::app::StartHooks hooks;
    kd::automation::InstallStartHooks(hooks);
    return kd::app::RunKodrixcd(argc, argv, hooks);
}
