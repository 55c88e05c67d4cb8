// Helper process for the clipboard test: draws a symbol, puts it on the X clipboard through
// TBarImage::CopyToClipboard and stays alive to serve it until it is ended.
// Arguments: bmp | emf | wmf | fail. Prints "ready 1" (copied) or "ready 0" (nothing drawn).
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

#include "barcode/picture/TBarImage.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("bmp");
    TBarImage img;
    img.setMatch(true);
    img.setScale(2);
    img.setBarSpaceLeft(30);
    img.setBarSpaceRight(30);
    img.setBarPicture(kind == "emf" ? TBarImage::pbarEMF : kind == "wmf" ? TBarImage::pbarWMF : TBarImage::pbarBMP);
    img.setCode(QStringLiteral("123456789012"));
    bool copied = img.CopyToClipboard();
    if (kind == "fail") {
        img.setCode(QStringLiteral("12345"));  // rejected by EAN
        copied = img.CopyToClipboard();
    }
    std::printf("ready %d\n", copied ? 1 : 0);
    std::fflush(stdout);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}
