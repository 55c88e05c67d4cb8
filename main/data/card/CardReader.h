#pragma once
#include <QString>

namespace kp {

// One poll of the station's card reader: "IDM:" and 16 hexadecimal digits for a card, "IDM:"
// alone when no card answers, the empty text when the reader fails. The reader is the one that
// kelvara.conf in the program folder names, else the first one PC/SC lists.
QString GetFelicaIDm();

}  // namespace kp
