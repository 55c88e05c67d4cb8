// The ID card sheet of 100 people, from the first call on the barcode maker to the written
// workbook; the goal is under 20 s. The barcode maker is activated on a private session bus
// under a private Xvfb, as the tests do it; a new instance serves each build.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "main/register/CardSheet.h"
#include "tests/support/KodrixSession.h"

namespace {

kptest::Session* g = nullptr;

void BM_CardSheet(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<kp::CardPerson> people;
    for (int i = 1; i <= n; ++i)
        people.push_back({QStringLiteral("KV%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("氏名 %1").arg(i),
                          QStringLiteral("%1年").arg(i % 6 + 1)});
    QTemporaryDir out;
    int cards = 0;
    for (auto _ : state) {
        kp::KodrixBarcodeSource barcodes;
        kp::CardSheetHooks hooks;
        hooks.progress = [&](int done, int) { cards = done; };
        const kp::CardSheetResult r = kp::MakeCardSheet({people, "さくら学園", "TEL 03-0000-0000"}, barcodes, out.path(), hooks);
        if (!r.ok) {
            state.SkipWithError(r.error.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        QFile::remove(r.path);
        // Released, the barcode maker ends; the next build starts it again.
        kptest::WaitFor([] { return g->Instances().isEmpty(); }, 20000);
        state.ResumeTiming();
    }
    state.counters["cards"] = cards;
}
BENCHMARK(BM_CardSheet)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    kptest::Session session;
    g = &session;
    if (!session.Start(QStringLiteral(KODRIXCD_STAGE)) || !session.Register()) {
        std::fprintf(stderr, "no private X display and bus with the barcode maker: %s\n", qPrintable(session.why));
        session.Stop();
        return 1;
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    session.Stop();
    return status;
}
