#pragma once
// Puts a picture on the system clipboard in one of the three Windows picture kinds, mapped to
// MIME types:
//   Bitmap            image/png and image/bmp (and Qt's own image form, so QClipboard::image() works)
//   EnhancedMetafile  image/x-emf, with image/png beside it
//   MetafilePicture   image/x-wmf (placeable), with image/png beside it
// Every raster form is made at print resolution: kPrintScale device pixels per screen pixel,
// with the dots per inch recorded in the file, so a workbook or word processor that pastes it
// prints it at the picture's size and sharp (a bitmap is enlarged pixel by pixel, a metafile's
// PNG is painted from its vectors).
#include <QImage>
#include <QMimeData>

#include <memory>

namespace kv::metafile { class Picture; }

namespace kv::clipboard {

enum class PictureKind { Bitmap = 0, EnhancedMetafile = 1, MetafilePicture = 2 };

// Screen pixels are 96 per inch; rasters go out at 4 x 96 = 384 dots per inch.
constexpr int kPrintScale = 4;
// The largest side a raster may have; a very long symbol goes out at fewer dots per pixel
// (down to its screen size) rather than as a raster no program can take.
constexpr int kMaxRasterSide = 32767;
// The dots per screen pixel of the raster of a picture of that size: kPrintScale, or less.
int PrintScaleFor(int width, int height);

// The MIME data for a picture without touching the clipboard (also what PutPicture puts).
// Bitmap kind: `bitmap` is used and `vector` may be null. Metafile kinds: `vector` is used;
// when it is null the kind falls back to Bitmap. Returns null when there is nothing to put
// (a null bitmap for the bitmap kind, a null picture for the metafile kinds). Each form is
// encoded when it is first read from the data (a picture nobody pastes costs no encoding).
std::unique_ptr<QMimeData> MakePictureMimeData(PictureKind kind, const QImage& bitmap,
                                               const kv::metafile::Picture* vector);

// Replaces the clipboard's contents with the picture. Returns false, and empties the
// clipboard, when there is nothing to put: a caller whose drawing failed must not leave the
// previous picture there to be pasted as if it were the new one.
bool PutPicture(PictureKind kind, const QImage& bitmap, const kv::metafile::Picture* vector);

// Empties the clipboard.
void Clear();

}  // namespace kv::clipboard
