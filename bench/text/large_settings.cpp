// Run by hand: how long a settings file near the read limit takes to read, to look up the
// barcode maker's keys in and to save with a few values set. The time should grow with the
// file's size, not faster: each shape is timed at an eighth of the size and at the full size.
// Run:  cmake --build build --target large_settings && build/bench/text/large_settings [shape]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"

namespace {

QByteArray cp932(const QString& text) {
    QByteArray b;
    kv::text::toCp932(text, b);
    return b;
}

// A file of `size` bytes or a little less: the barcode maker's keys first, then lines of `line`
// (with %1 the line's number).
QByteArray shape(qint64 size, const QString& line, bool utf8) {
    const QString head = QStringLiteral("[Options]\r\nCodeType=1\r\nBarHeight=40\r\n[Desktop]\r\nLastStr=ABC\r\n[Pad]\r\n");
    QByteArray out = utf8 ? head.toUtf8() : cp932(head);
    for (int i = 0;; ++i) {
        const QString l = line.arg(i);
        const QByteArray b = utf8 ? l.toUtf8() : cp932(l);
        if (out.size() + b.size() > size) break;
        out += b;
    }
    return out;
}

double seconds(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const qint64 full = kv::ini::IniFile::kMaxFileBytes - 4096;
    const struct {
        const char* name;
        QString line;
        bool utf8;
    } shapes[] = {
        {"keys, CP932", QStringLiteral("Key%1=山田太郎 ﾔﾏﾀﾞ ABC\r\n"), false},
        {"keys, UTF-8", QStringLiteral("Key%1=ヤマダ タロウ\r\n"), true},
        {"comments, CP932", QStringLiteral("; コメント %1 ﾃｽﾄ\r\n"), false},
        {"sections", QStringLiteral("[S%1]\r\nk=v\r\n"), false},
        {"one long line", {}, false},
    };
    std::printf("%-18s %10s %8s %8s %8s\n", "shape", "bytes", "read s", "keys s", "save s");
    // An argument runs only the shapes whose name holds it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const auto& s : shapes) {
        if (!QString::fromUtf8(s.name).contains(only)) continue;
        for (const qint64 size : {full / 8, full}) {
            // The long line: one value of kanji filling the file.
            const QString line = s.line.isEmpty() ? QStringLiteral("X=") + QString(size / 2 - 100, QChar(0x5C71)) + QStringLiteral("%1\r\n") : s.line;
            const QByteArray bytes = shape(size, line, s.utf8);
            const QString path = dir.filePath("Kodrixcd.ini");
            QFile f(path);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(bytes);
            f.close();
            kv::ini::IniFile ini;
            const double read = seconds([&] { ini.load(path); });
            const double keys = seconds([&] {
                for (int i = 0; i < 40; ++i) ini.readString(QStringLiteral("Options"), QStringLiteral("K%1").arg(i), {});
            });
            const double save = seconds([&] {
                for (int i = 0; i < 40; ++i) ini.writeString(QStringLiteral("Options"), QStringLiteral("K%1").arg(i), QString::number(i));
                std::vector<kv::ini::IniFileRefusal> refusals;
                ini.saveKeepingRest({}, &refusals);
            });
            std::printf("%-18s %10lld %8.2f %8.2f %8.2f%s\n", s.name, qint64(bytes.size()), read, keys, save,
                        ini.refused() ? "  (refused)" : "");
        }
    }
    return 0;
}
