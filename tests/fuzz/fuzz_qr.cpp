// The QR encoder over any text, version, level and mask: success gives a symbol of the
// version's width with its three finder patterns and segments that cover the text exactly;
// any other result leaves the output untouched.
#include <cstring>
#include <vector>

#include "barcode/qr/qrencode.h"
#include "tests/fuzz/fuzz.h"

using namespace kd::qr;

namespace {

constexpr int32_t kUntouched = -7;

// The 7x7 finder pattern with its corner at (x, y) of the symbol (border included).
bool finderAt(const int32_t* m, int width, int x, int y) {
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            const bool ring = r == 0 || r == 6 || c == 0 || c == 6;
            const bool core = r >= 2 && r <= 4 && c >= 2 && c <= 4;
            if (m[1 + (y + r) * width + (x + c)] != ((ring || core) ? 1 : 0)) return false;
        }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    const int version = in.choose(42);      // 0 and 41 are refused
    const int level = in.choose(6);         // 0 and 5 are refused
    const int mask = in.choose(9) - 1;      // -1 chooses by penalty
    const QByteArray rest = in.rest();      // zero bytes included
    const std::string_view text(rest.constData(), std::size_t(rest.size()));
    const int used = version >= 1 && version <= 40 ? version : 1;
    std::vector<int32_t> modules(QrArraySize(used), kUntouched);
    QrTrace trace;
    const int r = QrEncodeEx(version, level, text, modules.data(), mask, &trace);
    if (version < 1 || version > 40) FUZZ_CHECK(r == QrBadVersion);
    else if (level < 1 || level > 4) FUZZ_CHECK(r == QrBadLevel);
    if (r != QrOk) {
        for (int32_t v : modules) FUZZ_CHECK(v == kUntouched);
        return 0;
    }
    const int width = QrSymbolWidth(version);
    FUZZ_CHECK(modules[0] == width);
    for (size_t i = 1; i < modules.size(); ++i) FUZZ_CHECK(modules[i] == 0 || modules[i] == 1);
    const int far = width - 4 - 7;
    FUZZ_CHECK(finderAt(modules.data(), width, 4, 4) && finderAt(modules.data(), width, far, 4) &&
               finderAt(modules.data(), width, 4, far));
    int covered = 0;
    for (const QrSegment& s : trace.segments) {
        FUZZ_CHECK(s.offset == covered && s.length > 0);
        covered += s.length;
    }
    FUZZ_CHECK(covered == int(text.size()));
    if (mask >= 0) FUZZ_CHECK(trace.mask == mask);
    else FUZZ_CHECK(trace.mask >= 0 && trace.mask <= 7);

    // The plain call gives the same symbol as the traced one with the chosen mask.
    std::vector<int32_t> plain(modules.size(), kUntouched);
    FUZZ_CHECK(QrEncodeEx(version, level, text, plain.data(), trace.mask, nullptr) == QrOk);
    FUZZ_CHECK(plain == modules);
    return 0;
}
