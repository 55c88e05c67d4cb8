/*
 * Benchmarks the CSV writer, the CSV reader and the CP932 decoder on files of people. Each
 * benchmark builds its data before the timing loop: 100,000 rows written with the Writer for the
 * read test, 10,000 prebuilt rows for the write test, and a 5,000-row CP932 file made from the
 * names.h lists for the decode test. Only the reading, writing or decoding itself sits inside the
 * loop.
 */
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "bench/csv/names.h"
#include "platform/csv/csvfile.h"
#include "platform/text/cp932.h"

namespace {

// One person row of the register's export: Japanese names, a quoted field now and then.
QStringList personRow(int i) {
    // Twenty fields per row; only rows where i % 10 == 0 (0, 10, 20, …) get the memo with a comma
    // and quotes, so the writer must quote and escape one row in ten.
    return {QStringLiteral("ID%1").arg(i, 8, 10, QLatin1Char('0')), QString::fromUtf8("山田 表太郎"),
            QString::number(i % 200), QString::fromUtf8("営業部"), QString::fromUtf8("ヤマダ ヒョウタロウ"),
            QStringLiteral("user%1@example.jp").arg(i), QStringLiteral("2001/04/01"), QString::fromUtf8("男"),
            QString::fromUtf8("東京都千代田区1-2-3"), QStringLiteral("03-1234-5678"), QString(),
            i % 10 ? QStringLiteral("memo") : QStringLiteral("a, \"quoted\" memo"), QString(), QString(),
            QStringLiteral("0"), QStringLiteral("0"), QString::fromUtf8("する"), QString::fromUtf8("様"),
            QString(), QString::number(i % 50)};
}

// Returns an empty string on success and the writer's error text otherwise; success is decided by
// commit(), after every record is written.
QString writeFile(const QString& path, int rows) {
    kv::csv::Writer w(path);
    if (!w.open()) return w.errorString();
    for (int i = 0; i < rows; ++i) w.writeRecord(personRow(i));
    return w.commit() ? QString() : w.errorString();
}

void BM_Read100000Lines(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("people.csv");
    // The file is written once, outside the loop, so only reading is timed; a write failure skips
    // the benchmark with the writer's message.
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
        // The summed field count is passed on so the reads cannot be dropped as unused.
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(BM_Read100000Lines)->Unit(benchmark::kMillisecond);

void BM_Write10000Lines(benchmark::State& state) {
    QTemporaryDir dir;
    std::vector<QStringList> rows;
    // Rows are built once before timing, so each iteration measures only the writer.
    for (int i = 0; i < 10000; ++i) rows.push_back(personRow(i));
    for (auto _ : state) {
        // Every iteration writes to the same path in the same temporary folder.
        kv::csv::Writer w(dir.filePath("out.csv"));
        w.open();
        for (const QStringList& row : rows) w.writeRecord(row);
        if (!w.commit()) state.SkipWithError("commit");
    }
}
BENCHMARK(BM_Write10000Lines)->Unit(benchmark::kMillisecond);

// A people file as a school keeps it, in CP932: kanji, kana, half-width kana, symbols of the
// vendor rows (①㈱～∥￢￡) and kanji whose second byte is 0x5C (表, ソ, 能).
QByteArray realisticPeopleFile(int rows) {
    const QStringList surnames = bench::Surnames(), given = bench::GivenNames();
    QString text;
    for (int i = 0; i < rows; ++i) {
        // The surname cycles with i and the given name steps by 7 through its list, so pairs vary:
        // i = 1 gives surname 1 with given name 7, i = 2 gives surname 2 with given name 14.
        const QString name = surnames[i % surnames.size()] + u' ' + given[(i * 7) % given.size()];
        text += QStringList{QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')), name, QStringLiteral("D%1").arg(i % 12, 2, 10, QLatin1Char('0')),
                            QString::fromUtf8("ﾔﾏﾀﾞ ﾀﾛｳ"), QStringLiteral("p%1@example.jp").arg(i), QStringLiteral("2012/04/01"),
                            QString::fromUtf8("男"), QString::fromUtf8("東京都港区表参道①-2 ㈱ソ能ビル"), QStringLiteral("03-1234-5678"),
                            QString(), QString::fromUtf8("保護者～連絡∥￢￡"), QString(), QString(), QStringLiteral("0"),
                            QStringLiteral("0"), QString::fromUtf8("する"), QString::fromUtf8("様"), QString(), QString(),
                            QString::number(i % 50)}
                    .join(u',') +
                QStringLiteral("\r\n");
    }
    QByteArray bytes;
    // The whole text is converted once, after all rows are joined with CRLF endings.
    kv::text::toCp932(text, bytes);
    return bytes;
}

// How long telling a file's encoding and decoding it take, for a 5,000-row people file.
void BM_Decode5000RowCp932PeopleFile(benchmark::State& state) {
    // The file is made outside the loop, so only telling the encoding and decoding are timed.
    const QByteArray bytes = realisticPeopleFile(5000);
    for (auto _ : state) {
        QString text;
        int badLine = 0;
        // A false return marks the benchmark skipped with "refused".
        if (!kv::text::decodeText(bytes, text, badLine)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(text);
    }
    // Bytes per second come from the iteration count times the file size, so a run of 10
    // iterations counts ten whole files.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Decode5000RowCp932PeopleFile)->Unit(benchmark::kMillisecond);

}  // namespace

// The library's own main runs every benchmark registered above.
BENCHMARK_MAIN();
