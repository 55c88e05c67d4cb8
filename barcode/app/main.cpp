// Kodrixcd, the barcode maker.
#include "barcode/app/KodApp.h"
#include "barcode/automation/KodBusService.h"
#include "platform/widgets/Announce.h"

int main(int argc, char** argv) {
    kv::AnnounceChangesEverywhere();
    kd::app::StartHooks hooks;
    // The automation start hooks are filled in before RunKodrixcd receives them with the program's
    // arguments.
    kd::automation::InstallStartHooks(hooks);
    return kd::app::RunKodrixcd(argc, argv, hooks);
}
