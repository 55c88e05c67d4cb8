// A sweep, run by hand, of short files as clerks make them: every surname and given-name pair of
// names.h as one-line and five-line people files in CP932 and in UTF-8, European names in UTF-8,
// UTF-8 cut short, Latin-1 names, and a settings file holding each name. It counts what reading
// gives: the text as written, a question, a refusal, or other text (which must never happen).
// Run:  cmake --build build --target sweep_names && build/bench/csv/sweep_names
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/csv/names.h"
#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"

namespace {

struct Counts {
    long files = 0, exact = 0, asked = 0, refused = 0, changed = 0;
    void add(const QByteArray& bytes, const QString& written) {
        ++files;
        const kv::text::Decoded d = kv::text::readText(bytes);
        if (d.ambiguity) ++asked;
        else if (d.badLine) ++refused;
        else if (d.text == written) ++exact;
        else {
            ++changed;
            if (changed <= 5) std::printf("    changed: %s -> %s\n", qPrintable(written.trimmed()), qPrintable(d.text.trimmed()));
        }
    }
    void print(const char* what) const {
        std::printf("%-44s files %7ld  exact %7ld  asked %6ld  refused %6ld  changed %ld\n", what, files, exact, asked,
                    refused, changed);
    }
};

QString row(int i, const QString& name) {
    return QStringLiteral("M%1,%2,D01,,,,,,,,,,,,,,,,,\r\n").arg(i, 5, 10, QLatin1Char('0')).arg(name);
}

QByteArray cp932(const QString& text) {
    QByteArray b;
    kv::text::toCp932(text, b);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList names;
    for (const QString& s : bench::Surnames()) {
        for (const QString& g : bench::GivenNames()) {
            names << s + u' ' + g << s + g;
        }
    }
    names << bench::GivenNames();
    std::printf("%lld names\n", static_cast<long long>(names.size()));

    Counts oneCp932, oneUtf8, fiveCp932, fiveUtf8, european, cut, latin1, mixed, settings;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString one = row(1, names[i]);
        oneCp932.add(cp932(one), one);
        oneUtf8.add(one.toUtf8(), one);
        if (i % 5 == 4) {
            QString five;
            for (qsizetype k = i - 4; k <= i; ++k) five += row(int(k), names[k]);
            fiveCp932.add(cp932(five), five);
            fiveUtf8.add(five.toUtf8(), five);
        }
        // A character cut short: one or two of its bytes, as a name typed in UTF-8 and truncated.
        const QByteArray utf8 = one.toUtf8();
        const qsizetype end = utf8.indexOf(",D01");
        for (int drop = 1; drop <= 2; ++drop) {
            const QByteArray bytes = utf8.left(end - drop);
            const QString decoded = QString::fromUtf8(bytes);
            if (uchar(utf8[end - 1]) >= 0x80 && !decoded.contains(QChar(0xFFFD))) continue;
            cut.add(bytes, QString::fromUtf8(utf8.left(end)));
        }
    }
    const QStringList europe = bench::EuropeanNames();
    for (qsizetype i = 0; i < europe.size(); ++i) {
        const QString one = row(1, europe[i]);
        european.add(one.toUtf8(), one);
        // Latin-1 is what one of these names typed into another program gives.
        if (QString::fromLatin1(one.toLatin1()) == one) latin1.add(one.toLatin1(), one);
        for (qsizetype k = 0; k < names.size(); k += 97) {
            const QString text = row(1, names[k]) + row(2, europe[i]) + row(3, europe[(i + 1) % europe.size()]) +
                                 row(4, europe[(i + 2) % europe.size()]);
            mixed.add(row(1, names[k]).toUtf8() + (row(2, europe[i]) + row(3, europe[(i + 1) % europe.size()]) +
                                                   row(4, europe[(i + 2) % europe.size()]))
                                                      .toLatin1(),
                      text);
        }
    }
    // A settings file with no Japanese in it, then each name stored and read back.
    // In memory: each store is a synced write.
    QTemporaryDir dir(QStringLiteral("/dev/shm/sweep-XXXXXX"));
    const QString path = dir.filePath("Kodrixcd.ini");
    for (const QString& name : names + europe + QStringList{QString::fromUtf8("𠮷ABC"), QString::fromUtf8("😀")}) {
        kv::ini::IniFile fresh;
        fresh.setText(path, QStringLiteral("[Options]\r\nCodeType=1\r\n[Desktop]\r\nLastStr=ABC\r\n"));
        fresh.save();
        kv::ini::IniFile ini(path);
        ini.writeString(QStringLiteral("Desktop"), QStringLiteral("LastStr"), name);
        ++settings.files;
        if (!ini.save()) {
            ++settings.refused;
            continue;
        }
        const kv::ini::IniFile back(path);
        if (back.refused()) ++settings.refused;
        else if (back.readString(QStringLiteral("Desktop"), QStringLiteral("LastStr"), {}) == name) ++settings.exact;
        else ++settings.changed;
    }
    oneCp932.print("one line, CP932");
    oneUtf8.print("one line, UTF-8");
    fiveCp932.print("five lines, CP932");
    fiveUtf8.print("five lines, UTF-8");
    european.print("European names, UTF-8");
    cut.print("UTF-8 cut short (one or two bytes)");
    latin1.print("European names, Latin-1");
    mixed.print("one UTF-8 Japanese row and three Latin-1");
    settings.print("settings file holding each name (read back)");
    return 0;
}
