/*
 * Little-endian integer writing and the colour and font values that the metafile records share.
 * put16 and put32 append; set16 and set32 overwrite bytes already in the array, so a header can be
 * filled in after its size is known. The casts keep only the low 16 or 32 bits, so put16(b, -1)
 * writes FF FF.
 */
#pragma once
// Little-endian record building for the metafile writers.
#include <QByteArray>
#include <QColor>
#include <QFont>

#include <cstdint>

namespace kv::metafile::detail {

inline void put16(QByteArray& b, int v) {
    const auto u = static_cast<uint16_t>(v);
    b.append(char(u & 0xFF));
    b.append(char(u >> 8));
}
// The int64_t parameter lets unsigned 32-bit values such as a COLORREF or float bits pass
// unchanged.
inline void put32(QByteArray& b, int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.append(char((u >> (8 * i)) & 0xFF));
}
// Bytes at through at + 3 must already exist in b.
inline void set32(QByteArray& b, int at, int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + i] = char((u >> (8 * i)) & 0xFF);
}
inline void set16(QByteArray& b, int at, int v) {
    const auto u = static_cast<uint16_t>(v);
    b[at] = char(u & 0xFF);
    b[at + 1] = char(u >> 8);
}
// Windows COLORREF: 0x00BBGGRR.
inline uint32_t colorRef(const QColor& c) {
    // Alpha is dropped; pure red gives 0x000000FF.
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}
// Character height in logical pixels (96 per inch) of a font.
inline int fontPixelHeight(const QFont& f) {
    // A pixel size wins; otherwise points at 96 dpi, with 9 pt when neither is set: 12 pt gives 16
    // px, 9 pt gives 12.
    if (f.pixelSize() > 0) return f.pixelSize();
    const qreal pt = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
    return qRound(pt * 96.0 / 72.0);
}
inline QString fontKey(const QFont& f) {
    // Fonts with equal keys share one cached font object; the three flags run together, so italic
    // only ends in "100".
    return f.family() + QLatin1Char('|') + QString::number(fontPixelHeight(f)) + QLatin1Char('|') +
           QString::number(f.weight()) + QLatin1Char('|') + QString::number(int(f.italic())) +
           QString::number(int(f.underline())) + QString::number(int(f.strikeOut()));
}

}  // namespace kv::metafile::detail
