/*
 * Recognizes and expands SZDD-compressed data and rebuilds the original file name. IsSzdd checks
 * the signature and reads the expanded length and the name's missing character from the header.
 * ExpandSzdd calls it, then decodes LZSS groups until that length is reached. SzddExpandedName
 * restores the name from the header's character.
 */
#include "installer/core/Szdd.h"

#include <algorithm>
#include <cstring>

namespace kv::setup {
namespace {
constexpr char kMagic[] = "SZDD\x88\xF0\x27\x33";
constexpr int kHeader = 14;
}  // namespace

bool IsSzdd(const QByteArray& data, SzddHeader* header) {
    // Byte 8 must be 'A', the one compression mode decoded here. The length is read little-endian
    // from bytes 10 to 13, so 00 10 00 00 gives 4096.
    if (data.size() < kHeader || std::memcmp(data.constData(), kMagic, 8) != 0 || data[8] != 'A') return false;
    if (header) {
        header->missing = data[9];
        const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + 10;
        header->length = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    return true;
}

bool ExpandSzdd(const QByteArray& data, QByteArray& out) {
    SzddHeader h;
    if (!IsSzdd(data, &h)) return false;
    out.clear();
    // The header's length is the file's word: a damaged one must not reserve gigabytes. Each
    // group of a control byte and eight two-byte references gives at most 144 bytes.
    out.reserve(qsizetype(std::min<qint64>(h.length, qint64(data.size() - kHeader) * 9)));
    unsigned char window[4096];
    std::memset(window, ' ', sizeof window);
    int pos = 4096 - 16;
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype i = kHeader;
    const qsizetype n = data.size();
    while (i < n && quint32(out.size()) < h.length) {
        const unsigned char control = in[i++];
        for (int bit = 0; bit < 8 && quint32(out.size()) < h.length; ++bit) {
            // Control bits are read from the lowest. A set bit is one literal byte; a clear bit is
            // a two-byte reference.
            if (control & (1 << bit)) {
                if (i >= n) return false;
                const unsigned char c = in[i++];
                out.append(char(c));
                window[pos] = c;
                pos = (pos + 1) & 4095;
            } else {
                if (i + 1 >= n) return false;
                const int lo = in[i++], hi = in[i++];
                // A reference holds a 12-bit window offset and a length of 3 to 18: lo 0x34 and hi
                // 0x12 give offset 0x134 and length 5.
                int match = lo | ((hi & 0xF0) << 4);
                const int len = (hi & 0x0F) + 3;
                for (int k = 0; k < len; ++k) {
                    const unsigned char c = window[match];
                    match = (match + 1) & 4095;
                    out.append(char(c));
                    window[pos] = c;
                    pos = (pos + 1) & 4095;
                }
            }
        }
    }
    // A reference can run past the header's length, because the inner copy does not check it, so
    // the excess is cut. Input that ends before the length is reached gives false.
    if (quint32(out.size()) > h.length) out.truncate(h.length);
    return quint32(out.size()) == h.length;
}

QString SzddExpandedName(const QString& compressedName, char missing) {
    QString name = compressedName;
    if (name.endsWith('_')) {
        name.chop(1);
        // Without a stored character, a name such as "FILE._" loses its dot too and becomes
        // "FILE".
        if (missing != 0) name += QChar::fromLatin1(missing);
        else if (name.endsWith('.')) name.chop(1);
    }
    return name.toUpper();
}

}  // namespace kv::setup
