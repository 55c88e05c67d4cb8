/*
 * Records a picture and paints it as a raster. fillRect and drawText append Ops in call order;
 * paint replays them in that order, so later ones cover earlier ones. toImage paints onto a fresh
 * image, and saveEmf and saveWmf pass the serialized bytes to writeFile. The size is stored apart
 * from the Ops and does not clip their recording.
 */
#include "platform/metafile/metafile.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/file/wholefile.h"
#include "platform/metafile/bytes.h"

namespace kv::metafile {

QFont pixelFont(const QFont& font) {
    QFont f = font;
    // Measuring and painting then use the same height as fontPixelHeight gives the metafile
    // records.
    f.setPixelSize(detail::fontPixelHeight(font));
    return f;
}

Picture::Picture(int width, int height) : width_(width), height_(height) {}

void Picture::setSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void Picture::fillRect(int left, int top, int right, int bottom, const QColor& colour) {
    // An empty or inverted rectangle records nothing, e.g. left = right = 5.
    if (right <= left || bottom <= top) return;
    Op op;
    op.kind = Op::Fill;
    op.left = left;
    op.top = top;
    op.right = right;
    op.bottom = bottom;
    op.colour = colour;
    ops_.push_back(std::move(op));
}

void Picture::drawText(int x, int y, const QString& text, const QFont& font, const QColor& colour) {
    if (text.isEmpty()) return;
    Op op;
    op.kind = Op::Text;
    op.x = x;
    op.y = y;
    op.text = text;
    op.font = font;
    op.colour = colour;
    ops_.push_back(std::move(op));
}

void Picture::paint(QPainter& painter, qreal scale) const {
    // Saving first lets restore undo the scale, font, pen and render hints for the caller.
    painter.save();
    painter.scale(scale, scale);
    for (const Op& op : ops_) {
        if (op.kind == Op::Fill) {
            // Without antialiasing, bar edges land on whole pixels.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillRect(QRect(op.left, op.top, op.right - op.left, op.bottom - op.top), op.colour);
        } else {
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            const QFont font = pixelFont(op.font);
            painter.setFont(font);
            painter.setPen(op.colour);
            QFontMetrics fm(font);
            // The cell's top is y, but drawText at a point takes the baseline, so the ascent is
            // added: y 10 with ascent 13 draws at 23.
            painter.drawText(QPointF(op.x, op.y + fm.ascent()), op.text);
        }
    }
    painter.restore();
}

QImage Picture::toImage(int scale, const QColor& background) const {
    if (isNull() || scale < 1) return {};
    QImage image(width_ * scale, height_ * scale, QImage::Format_RGB32);
    image.fill(background);
    // 96 × scale dots per inch over 0.0254 m per inch; scale 2 gives about 7559.
    const int dpm = qRound(96.0 * scale / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QPainter painter(&image);
    paint(painter, scale);
    painter.end();
    return image;
}

static bool writeFile(const QByteArray& bytes, const QString& path, QString* error) {
    // toEmf gives empty bytes for a null picture, so no zero-length file is written and the error
    // names the path.
    if (bytes.isEmpty()) {
        if (error) *error = path + QStringLiteral(": the picture is empty");
        return false;
    }
    return kv::file::WriteWhole(path, bytes, error);
}

bool saveEmf(const Picture& picture, const QString& path, QString* error) {
    return writeFile(picture.toEmf(), path, error);
}
bool saveWmf(const Picture& picture, const QString& path, QString* error) {
    return writeFile(picture.toWmf(), path, error);
}

}  // namespace kv::metafile
