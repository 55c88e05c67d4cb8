// Prints one GetFelicaIDm result in brackets, for trying a reader by hand:
//   felica_probe [reader name or its beginning]
// Without an argument it uses the program's own setting (kelvara.conf beside it).
#include "platform/pcsc/felica.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString result = argc > 1
        ? kv::pcsc::GetFelicaIDm(kv::pcsc::SystemPcscApi(), QString::fromLocal8Bit(argv[1]))
        : kv::pcsc::GetFelicaIDm();
    std::printf("[%s]\n", result.toUtf8().constData());
    return 0;
}
