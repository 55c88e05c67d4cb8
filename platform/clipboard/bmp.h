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
// The picture as a file of that format ("BMP" through BmpFile where it can, others through Qt's
// writers); empty when it cannot be encoded.
QByteArray ImageFile(const QImage& image, const char* format);
// Writes the picture whole as a file of that format (kv::file::WriteWhole); false, with the
// cause in `error`, when it is not all on the disk.
bool SaveImage(const QImage& image, const QString& path, const char* format, QString* error = nullptr);
inline bool SaveBmp(const QImage& image, const QString& path, QString* error = nullptr) {
    return SaveImage(image, path, "BMP", error);
}

}  // namespace kv::clipboard
