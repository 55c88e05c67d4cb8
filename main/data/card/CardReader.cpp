/*
 * Polls the card reader through the system PC/SC layer, using the reader the program folder's
 * configuration names.
 */
#include "main/data/card/CardReader.h"

#include "main/data/Clock.h"
#include "platform/pcsc/felica.h"

namespace kp {

QString GetFelicaIDm() {
    return kv::pcsc::GetFelicaIDm(kv::pcsc::SystemPcscApi(), kv::pcsc::ConfiguredReaderName(ProgramFolder()));
}

}  // namespace kp
