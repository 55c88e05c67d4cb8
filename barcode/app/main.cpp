// Kodrixcd, the barcode maker.
#include "barcode/app/KodApp.h"

int main(int argc, char** argv) {
    // The D-Bus services add their start hooks here.
    kd::app::StartHooks hooks;
    return kd::app::RunKodrixcd(argc, argv, hooks);
}
