#pragma once
// Opaque pictures as BMP files (24 bits per pixel, rows bottom up), byte for byte what Qt's
// own BMP writer makes of them, without first looking through the image-format plugins for
// another BMP writer (which costs a short-lived program more than the writing).
#include <QByteArray>
#include <QImage>
#include <QString>

namespace kv::clipboard {

// The file's bytes; empty for a null picture or one Qt writes another way (with an alpha
// channel or a palette).
QByteArray BmpFile(const QImage& image);
// Writes the picture as a BMP file; pictures BmpFile leaves empty go through Qt's writer.
bool SaveBmp(const QImage& image, const QString& path);

}  // namespace kv::clipboard
