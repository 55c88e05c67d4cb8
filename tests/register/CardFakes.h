#pragma once
// Stand-ins for the card sheet's barcode maker and the desktop that opens the workbook.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <functional>

#include "main/register/CardSheet.h"

namespace kptest {

// A picture as the barcode maker leaves it: drawn four times finer than the screen, with
// 384 dots per inch recorded, as wide as the code is long.
inline QByteArray BarcodePng(const QString& code) {
    QImage image(4 * (40 + 16 * int(code.size())), 4 * 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int i = 0; i < code.size(); ++i)
        p.fillRect(4 * (20 + 16 * i), 0, 4 * (1 + code.at(i).unicode() % 7), 4 * 35, Qt::black);
    p.end();
    image.setDotsPerMeterX(qRound(384 / 0.0254));
    image.setDotsPerMeterY(qRound(384 / 0.0254));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

class FakeBarcodes : public kp::BarcodeSource {
public:
    bool begin() override {
        ++begun;
        if (!refuseBegin.isEmpty()) error = refuseBegin;
        return refuseBegin.isEmpty();
    }
    QByteArray barcodePng(const QString& code) override {
        codes << code;
        if (onDraw) onDraw();
        refused = refuse.contains(code);
        if (refused) {
            error = QStringLiteral("The code cannot be drawn");
            return {};
        }
        if (code == failOn) {
            error = QStringLiteral("コードを描けません");
            return junkFor.isEmpty() ? QByteArray() : junkFor;
        }
        return BarcodePng(code);
    }
    void end() override { ++ended; }
    QString lastError() const override { return error; }
    bool refusedCode() const override { return refused; }

    QString refuseBegin, failOn, error;
    QStringList refuse;  // codes refused as not drawable (the source goes on working)
    bool refused = false;
    QByteArray junkFor;  // returned instead of nothing for failOn
    QStringList codes;
    std::function<void()> onDraw;
    int begun = 0, ended = 0;
};

class FakeOpener : public kp::FileOpener {
public:
    bool open(const QString& path) override {
        opened << path;
        return answer;
    }
    QStringList opened;
    bool answer = true;
};

}  // namespace kptest
