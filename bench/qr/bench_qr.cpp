// Encoding time of a version-10 and a version-40 symbol at level M: ours (all eight masks
// scored in full) beside libqrencode, on the same texts.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdio>
#include <string>
#include <vector>

#include "barcode/qr/qrencode.h"

namespace {

// Mixed text: digits, capitals, lower case and Shift_JIS kanji, grown until it nearly fills
// the version at level M under our segmentation.
std::string textFor(int version) {
    const std::string chunk = "KELVARA 2026/12/14 entry-exit \x8B\xCE\x91\xD3\x8A\xC7\x97\x9D 0123456789 ";
    std::string text;
    std::vector<int32_t> out(kd::qr::QrArraySize(version));
    for (;;) {
        const std::string next = text + chunk;
        if (kd::qr::QrEncode(version, 2, next.c_str(), out.data()) != kd::qr::QrOk) break;
        text = next;
    }
    // fill the last bytes one lower-case letter at a time
    while (kd::qr::QrEncode(version, 2, (text + "x").c_str(), out.data()) == kd::qr::QrOk) text += "x";
    return text;
}

void BM_Ours(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    const std::string text = textFor(version);
    std::vector<int32_t> out(kd::qr::QrArraySize(version));
    for (auto _ : state) {
        const int rc = kd::qr::QrEncode(version, 2, text.c_str(), out.data());
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_Libqrencode(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    const std::string text = textFor(version);
    int gotVersion = 0;
    for (auto _ : state) {
        QRcode* code = QRcode_encodeString(text.c_str(), version, QR_ECLEVEL_M, QR_MODE_KANJI, 1);
        if (!code) {
            state.SkipWithError("libqrencode failed");
            break;
        }
        gotVersion = code->version;
        benchmark::DoNotOptimize(code->data);
        QRcode_free(code);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["version"] = gotVersion;
}

}  // namespace

BENCHMARK(BM_Ours)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libqrencode)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
