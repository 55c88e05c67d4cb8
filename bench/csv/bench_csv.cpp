#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/csv/csvfile.h"
#include "platform/text/cp932.h"

namespace {

// One person row of the register's export: Japanese names, a quoted field now and then.
QStringList personRow(int i) {
    return {QStringLiteral("ID%1").arg(i, 8, 10, QLatin1Char('0')), QString::fromUtf8("山田 表太郎"),
            QString::number(i % 200), QString::fromUtf8("営業部"), QString::fromUtf8("ヤマダ ヒョウタロウ"),
            QStringLiteral("user%1@example.jp").arg(i), QStringLiteral("2001/04/01"), QString::fromUtf8("男"),
            QString::fromUtf8("東京都千代田区1-2-3"), QStringLiteral("03-1234-5678"), QString(),
            i % 10 ? QStringLiteral("memo") : QStringLiteral("a, \"quoted\" memo"), QString(), QString(),
            QStringLiteral("0"), QStringLiteral("0"), QString::fromUtf8("する"), QString::fromUtf8("様"),
            QString(), QString::number(i % 50)};
}

QString writeFile(const QString& path, int rows) {
    kv::csv::Writer w(path);
    if (!w.open()) return w.errorString();
    for (int i = 0; i < rows; ++i) w.writeRecord(personRow(i));
    return w.commit() ? QString() : w.errorString();
}

void BM_Read100000Lines(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("people.csv");
    if (const QString err = writeFile(path, 100000); !err.isEmpty()) {
        state.SkipWithError(err.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        kv::csv::Reader r;
        if (!r.open(path)) state.SkipWithError("open");
        kv::csv::Record rec;
        qsizetype fields = 0;
        while (r.next(rec)) fields += rec.size();
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_Read100000Lines)->Unit(benchmark::kMillisecond);

void BM_Write10000Lines(benchmark::State& state) {
    QTemporaryDir dir;
    std::vector<QStringList> rows;
    for (int i = 0; i < 10000; ++i) rows.push_back(personRow(i));
    for (auto _ : state) {
        kv::csv::Writer w(dir.filePath("out.csv"));
        w.open();
        for (const QStringList& row : rows) w.writeRecord(row);
        if (!w.commit()) state.SkipWithError("commit");
    }
}
BENCHMARK(BM_Write10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
