// SZDD over any file: expanding succeeds only for an SZDD file and then gives exactly the length
// its header names, whatever that header claims. Any bytes, compressed here with literals and
// references into the window (also into its blank start and overlapping their own output),
// expand back to themselves, and the same file cut short anywhere is refused.
#include <vector>

#include "installer/core/Szdd.h"
#include "tests/fuzz/fuzz.h"

using kv::setup::ExpandSzdd;
using kv::setup::IsSzdd;
using kv::setup::SzddHeader;

namespace {

constexpr int kWindow = 4096, kMinMatch = 3, kMaxMatch = 18;

// A plain LZSS writer that mirrors the reader's window: for each position it tries the last few
// dozen window places and takes the longest match that the reader would reproduce.
QByteArray compress(const QByteArray& plain, char missing) {
    QByteArray out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += missing;
    const quint32 n = quint32(plain.size());
    for (int i = 0; i < 4; ++i) out += char((n >> (8 * i)) & 0xFF);
    std::vector<unsigned char> window(kWindow, ' ');
    int pos = kWindow - 16;
    qsizetype i = 0;
    while (i < plain.size()) {
        const qsizetype controlAt = out.size();
        out += '\0';
        unsigned char control = 0;
        for (int bit = 0; bit < 8 && i < plain.size(); ++bit) {
            int bestLen = 0, bestAt = 0;
            for (int back = 1; back <= 32; ++back) {
                const int at = (pos - back) & (kWindow - 1);
                int len = 0;
                // A reference may run on into what it writes itself.
                while (len < kMaxMatch && i + len < plain.size()) {
                    const unsigned char c = len < back ? window[(at + len) & (kWindow - 1)]
                                                       : uchar(plain[i + len - back]);
                    if (c != uchar(plain[i + len])) break;
                    ++len;
                }
                if (len > bestLen) bestLen = len, bestAt = at;
            }
            const int len = bestLen >= kMinMatch ? bestLen : 1;
            if (len == 1) {
                control |= 1 << bit;
                out += plain[i];
            } else {
                out += char(bestAt & 0xFF);
                out += char(((bestAt >> 4) & 0xF0) | (len - kMinMatch));
            }
            for (int k = 0; k < len; ++k) {
                window[pos] = uchar(plain[i + k]);
                pos = (pos + 1) & (kWindow - 1);
            }
            i += len;
        }
        out[controlAt] = char(control);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    SzddHeader h;
    QByteArray out;
    const bool szdd = IsSzdd(bytes, &h);
    const bool expanded = ExpandSzdd(bytes, out);
    FUZZ_CHECK(szdd || !expanded);
    if (expanded) FUZZ_CHECK(quint32(out.size()) == h.length);

    const QByteArray packed = compress(bytes, size ? char(data[0]) : 'X');
    QByteArray back;
    FUZZ_CHECK(IsSzdd(packed, &h) && h.length == quint32(size));
    FUZZ_CHECK(ExpandSzdd(packed, back));
    FUZZ_CHECK(back == bytes);
    if (size > 0) {
        const qsizetype cut = 14 + qsizetype(data[0]) % (packed.size() - 14);
        FUZZ_CHECK(!ExpandSzdd(packed.left(cut), back));
    }
    return 0;
}
