// A sweep, run by hand, of short files of real names as clerks and editors make them, in CP932 and
// in UTF-8 (without a mark): half-width katakana beside Latin letters (every two-kana word, class
// names such as 1ﾈﾝAｸﾐ), kanji names (every surname and given name of names.h), accented Latin
// names, and these mixed. Each goes through the reader of the imports (kv::csv::Reader, which
// asks) and, as a value of a settings file, through the INI reader and writer (which cannot ask).
//
// It counts what the import gives: the names as written, a question (both readings valid, or
// UTF-8 broken in a few places), a refusal, or other names without a question, which must never
// happen. And what the settings file gives: never refused while it is valid CP932 or UTF-8, the
// file byte for byte the same but for the one line set, and a new value read back as written or
// refused by name. The last line says whether all of that held; the status is 1 when not.
// Run:  cmake --build build --target sweep_encodings && build/bench/text/sweep_encodings
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/csv/names.h"
#include "platform/csv/csvfile.h"
#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"

namespace {

bool holdsCp932(const QString& text, QByteArray* bytes = nullptr) {
    QByteArray b;
    const bool ok = kv::text::toCp932(text, b);
    if (bytes) *bytes = b;
    return ok;
}

bool validUtf8(const QByteArray& b) { return QString::fromUtf8(b).toUtf8() == b; }

// What the people import makes of a file: the records as written, a question, a refusal, or other
// records without a question.
struct ImportCounts {
    long files = 0, exact = 0, askedBoth = 0, askedCp932Only = 0, refused = 0, changed = 0;
    long bothValidDiffering = 0, oneValid = 0, oneValidAsked = 0;
    void add(const QByteArray& bytes, const QString& written) {
        ++files;
        const QString cp932 = kv::text::fromCp932(bytes);
        const bool asCp932 = !cp932.contains(QChar(0xFFFD));
        const bool asUtf8 = validUtf8(bytes);
        const bool differ = asCp932 && asUtf8 && cp932 != QString::fromUtf8(bytes);
        if (differ) ++bothValidDiffering;
        else if (asCp932 != asUtf8) ++oneValid;
        kv::csv::Reader reader;
        if (reader.setData(bytes)) {
            QStringList rows;
            for (const kv::csv::Record& r : reader.readAll()) rows << r.fields.join(u',');
            QString expected = written;
            expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            if (rows.join(u'\n') == expected.trimmed()) {
                ++exact;
            } else {
                ++changed;
                if (changed <= 5) std::printf("    changed: %s -> %s\n", qPrintable(expected.trimmed()), qPrintable(rows.join(u'\n')));
            }
            return;
        }
        if (const auto& a = reader.ambiguity()) {
            ++(a->utf8Valid ? askedBoth : askedCp932Only);
            if (!a->utf8Valid && askedCp932Only <= 5) std::printf("    asked, CP932 only: %s\n", qPrintable(written.trimmed()));
            if (!differ) ++oneValidAsked;
            if (a->utf8Valid && !differ) {
                ++changed;  // a question offering a reading that is none
                std::printf("    asked with UTF-8 offered though it reads one way: %s\n", qPrintable(written.trimmed()));
            }
            return;
        }
        ++refused;
        if (asCp932 || asUtf8) {
            ++changed;
            std::printf("    refused though valid: %s\n", qPrintable(written.trimmed()));
        }
    }
    void print(const char* what) const {
        std::printf("%-46s files %6ld  as written %6ld  asked %5ld (CP932 only %4ld)  refused %4ld  changed %ld\n", what,
                    files, exact, askedBoth + askedCp932Only, askedCp932Only, refused, changed);
        std::printf("%-46s   valid both ways and read differently %ld, all asked: %s; valid one way %ld, of them asked %ld\n",
                    "", bothValidDiffering, bothValidDiffering == askedBoth ? "yes" : "NO", oneValid, oneValidAsked);
    }
    bool held() const { return changed == 0 && bothValidDiffering == askedBoth; }
};

// Where no one can be asked, which reading of a file valid both ways is taken (a guess, which
// changes nothing in the file): the one written, or the other.
struct GuessCounts {
    long files = 0, asWritten = 0;
    void add(const QByteArray& bytes, const QString& written) {
        const kv::text::Decoded d = kv::text::readText(bytes, kv::text::Asking::Settle);
        if (d.text == QString::fromUtf8(bytes) && d.text == kv::text::fromCp932(bytes)) return;  // one reading
        if (!kv::text::readTextAs(bytes, kv::text::TextEncoding::Cp932).ok() || !kv::text::readTextAs(bytes, kv::text::TextEncoding::Utf8).ok())
            return;
        ++files;
        if (d.text == written) ++asWritten;
    }
    void print(const char* what) const {
        std::printf("%-46s files valid both ways %6ld  taken as written %6ld  the other way %ld\n", what, files, asWritten,
                    files - asWritten);
    }
};

// Files in neither of the encodings as written (UTF-8 that is broken): what the import does.
struct BrokenCounts {
    long files = 0, askedCp932Only = 0, refused = 0, readAsCp932 = 0, other = 0;
    void add(const QByteArray& bytes) {
        ++files;
        kv::csv::Reader reader;
        if (reader.setData(bytes)) {
            if (readAsCp932 < 5) std::printf("    read as CP932: %s\n", qPrintable(kv::text::fromCp932(bytes).trimmed()));
            ++(kv::text::readTextAs(bytes, kv::text::TextEncoding::Cp932).ok() ? readAsCp932 : other);
            return;
        }
        if (reader.ambiguity()) ++(reader.ambiguity()->utf8Valid ? other : askedCp932Only);
        else ++refused;
    }
    void print(const char* what) const {
        std::printf("%-46s files %6ld  asked (CP932 only) %5ld  refused %5ld  read as the CP932 it also is %5ld  other %ld\n",
                    what, files, askedCp932Only, refused, readAsCp932, other);
    }
};

// What the settings reader and writer make of a file holding the name (in its encoding): the file
// is read (never refused), the name reads as written or as the other reading (a guess), a save
// that sets another key keeps every other byte, and the name stored anew in a file of ASCII
// reads back as written or is refused by name.
struct SettingsCounts {
    long files = 0, refused = 0, readAsWritten = 0, readOtherwise = 0, keptBytes = 0, changedBytes = 0;
    long stored = 0, storedBack = 0, storedRefused = 0, storedChanged = 0;
    QString path;

    void add(const QByteArray& nameBytes, const QString& name, bool cp932) {
        ++files;
        const QByteArray head("[Options]\r\nCodeType=1\r\nItem=");
        const QByteArray tail("\r\n[Desktop]\r\nLastStr=ABC\r\nTeacher=x\r\n");
        write(head + nameBytes + tail);
        kv::ini::IniFile ini(path);
        if (ini.refused()) {
            ++refused;
            std::printf("    settings file refused: %s\n", qPrintable(name));
            return;
        }
        const QString read = ini.readString(QStringLiteral("Options"), QStringLiteral("Item"), {});
        ++(read == name ? readAsWritten : readOtherwise);
        ini.writeString(QStringLiteral("Desktop"), QStringLiteral("LastStr"), QStringLiteral("XYZ123"));
        QString error;
        if (!ini.save({}, kv::ini::IniFile::Encoding::AsRead, &error)) {
            ++changedBytes;
            std::printf("    save of an ASCII value refused (%s): %s\n", cp932 ? "CP932" : "UTF-8", qPrintable(error));
            return;
        }
        if (contents() == head + nameBytes + "\r\n[Desktop]\r\nLastStr=XYZ123\r\nTeacher=x\r\n") {
            ++keptBytes;
        } else {
            ++changedBytes;
            if (changedBytes <= 5) std::printf("    bytes changed: %s\n", qPrintable(name));
        }
    }
    // The name stored as the barcode maker stores its last code, into a file of ASCII.
    void store(const QString& name) {
        ++stored;
        write("[Options]\r\nCodeType=1\r\n[Desktop]\r\nLastStr=ABC\r\n");
        kv::ini::IniFile ini(path);
        ini.writeString(QStringLiteral("Desktop"), QStringLiteral("LastStr"), name);
        if (!ini.save()) {
            ++storedRefused;
            return;
        }
        const kv::ini::IniFile back(path);
        if (!back.refused() && back.readString(QStringLiteral("Desktop"), QStringLiteral("LastStr"), {}) == name &&
            back.readInteger(QStringLiteral("Options"), QStringLiteral("CodeType"), 0) == 1) {
            ++storedBack;
        } else {
            ++storedChanged;
            std::printf("    stored changed: %s\n", qPrintable(name));
        }
    }
    void write(const QByteArray& bytes) const {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray contents() const {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void print(const char* what) const {
        std::printf("%-46s files %6ld  refused %ld  value as written %6ld  read the other way %5ld  other lines kept %6ld  changed %ld\n",
                    what, files, refused, readAsWritten, readOtherwise, keptBytes, changedBytes);
        if (stored)
            std::printf("%-46s   stored anew %ld: read back %ld, refused by name %ld, changed %ld\n", "", stored, storedBack,
                        storedRefused, storedChanged);
    }
    bool held() const { return refused == 0 && changedBytes == 0 && storedChanged == 0; }
};

QString row(int i, const QString& name) { return QStringLiteral("S%1,%2,D1\r\n").arg(i, 3, 10, QLatin1Char('0')).arg(name); }

QStringList halfWidthWords() {
    QStringList words;
    // Every two-kana word of the half-width katakana ｦ to ﾝ, long-vowel mark and sound marks.
    for (char16_t a = 0xFF66; a <= 0xFF9F; ++a)
        for (char16_t b = 0xFF66; b <= 0xFF9F; ++b) words << QString(QChar(a)) + QChar(b);
    return words;
}

QStringList classNames() {
    QStringList out;
    const QStringList letters{"A", "B", "C", "D", "E", "F", "K", "S"};
    for (int year = 1; year <= 6; ++year)
        for (const QString& l : letters) out << QString::fromUtf8("%1ﾈﾝ%2ｸﾐ").arg(year).arg(l);
    for (const char* w : {"ｸﾗｽ", "ﾃｽﾄ", "ﾒｰﾙ", "ｸﾞﾙｰﾌﾟ", "ﾁｰﾑ", "ﾌﾞﾝｶﾌﾞ", "ﾎﾞｳｼ", "ｶﾞｯｺｳ", "ﾊﾝ"})
        for (const QString& l : letters) out << QString::fromUtf8(w) + l << l + QString::fromUtf8(w);
    return out;
}

// Half-width katakana beside Latin letters: the word before and after a letter, alone, and
// the half-width names of names.h with a letter of their class.
bool halfWidthKana(const QTemporaryDir& dir) {
    ImportCounts cp, u8;
    GuessCounts guess;
    SettingsCounts settings{};
    settings.path = dir.filePath(QStringLiteral("Kodrixcd.ini"));
    QStringList words;
    for (const QString& w : halfWidthWords()) words << w + u'A' << u'K' + w << w;
    words << classNames();
    for (const QString& n : bench::GivenNames())
        if (n[0].unicode() >= 0xFF61) words << n + u'B' << n + QStringLiteral(" 1A");
    for (const QString& w : words) {
        QByteArray b;
        holdsCp932(row(1, w), &b);
        cp.add(b, row(1, w));
        guess.add(b, row(1, w));
        u8.add(row(1, w).toUtf8(), row(1, w));
        QByteArray v;
        holdsCp932(w, &v);
        settings.add(v, w, true);
        settings.store(w);
    }
    cp.print("half-width kana beside letters, CP932");
    u8.print("half-width kana beside letters, UTF-8");
    settings.print("  as a settings value (CP932)");
    guess.print("  where no one can be asked, CP932");
    return cp.held() && u8.held() && settings.held();
}

// Kanji names: every surname with every given name, one to a file and five to a file.
bool kanjiNames(const QTemporaryDir& dir) {
    ImportCounts cp1, u81, cp5, u85;
    GuessCounts guessCp, guessU8;
    SettingsCounts scp{}, su8{};
    scp.path = su8.path = dir.filePath(QStringLiteral("kelvara.conf"));
    QStringList names;
    for (const QString& s : bench::Surnames())
        for (const QString& g : bench::GivenNames()) names << s + u' ' + g << s + g;
    names << bench::GivenNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString one = row(1, names[i]);
        QByteArray b;
        holdsCp932(one, &b);
        cp1.add(b, one);
        u81.add(one.toUtf8(), one);
        guessCp.add(b, one);
        guessU8.add(one.toUtf8(), one);
        if (i % 5 == 4) {
            QString five;
            for (qsizetype k = i - 4; k <= i; ++k) five += row(int(k % 1000), names[k]);
            holdsCp932(five, &b);
            cp5.add(b, five);
            u85.add(five.toUtf8(), five);
        }
        // The settings files: every seventh name (each a synced save and two reads).
        if (i % 7 == 0) {
            holdsCp932(names[i], &b);
            scp.add(b, names[i], true);
            su8.add(names[i].toUtf8(), names[i], false);
            scp.store(names[i]);
        }
    }
    cp1.print("kanji names one to a file, CP932");
    u81.print("kanji names one to a file, UTF-8");
    cp5.print("kanji names five to a file, CP932");
    u85.print("kanji names five to a file, UTF-8");
    scp.print("  as a settings value (CP932)");
    su8.print("  as a settings value (UTF-8)");
    guessCp.print("  where no one can be asked, CP932");
    guessU8.print("  where no one can be asked, UTF-8");
    return cp1.held() && u81.held() && cp5.held() && u85.held() && scp.held() && su8.held();
}

// Accented Latin names in UTF-8 (CP932 holds none of them), alone and beside a kanji name;
// and names of every kind mixed in one row, as a name and a class.
bool latinAndMixedNames(const QTemporaryDir& dir) {
    ImportCounts latin, mixedCp, mixedU8;
    GuessCounts guessLatin;
    BrokenCounts broken;
    SettingsCounts s8{};
    s8.path = dir.filePath(QStringLiteral("Address.ini"));
    const QStringList europe = bench::EuropeanNames();
    const QStringList surnames = bench::Surnames();
    const QStringList classes = classNames();
    for (qsizetype i = 0; i < europe.size(); ++i) {
        latin.add(row(1, europe[i]).toUtf8(), row(1, europe[i]));
        guessLatin.add(row(1, europe[i]).toUtf8(), row(1, europe[i]));
        for (qsizetype k = 0; k < surnames.size(); ++k) {
            const QString two = row(1, surnames[k]) + row(2, europe[i]);
            latin.add(two.toUtf8(), two);
        }
        s8.add(europe[i].toUtf8(), europe[i], false);
        s8.store(europe[i]);
    }
    for (qsizetype k = 0; k < surnames.size(); ++k) {
        for (qsizetype c = k % 7; c < classes.size(); c += 7) {
            const QString text = QStringLiteral("S001,%1,%2\r\n").arg(surnames[k], classes[c]);
            QByteArray b;
            holdsCp932(text, &b);
            mixedCp.add(b, text);
            mixedU8.add(text.toUtf8(), text);
        }
    }
    // Not valid UTF-8: a name cut short by one or two bytes, and a Latin-1 name beside UTF-8.
    // What is valid CP932 of them is asked about where most of its bytes beyond ASCII form
    // UTF-8 characters, else read as the CP932 it is.
    for (qsizetype k = 0; k < surnames.size(); ++k) {
        for (const QString& g : bench::GivenNames()) {
            const QByteArray utf8 = row(1, surnames[k] + u' ' + g).toUtf8();
            const qsizetype end = utf8.indexOf(",D1");
            for (int drop = 1; drop <= 2; ++drop) {
                const QByteArray bytes = utf8.left(end - drop);
                if (!QString::fromUtf8(bytes).contains(QChar(0xFFFD))) continue;
                broken.add(bytes);
            }
        }
        for (const QString& e : europe)
            if (QString::fromLatin1(e.toLatin1()) == e)
                broken.add(row(1, surnames[k]).toUtf8() + row(2, e).toLatin1());
    }
    latin.print("accented Latin names, UTF-8");
    s8.print("  as a settings value (UTF-8)");
    guessLatin.print("  where no one can be asked, UTF-8");
    mixedCp.print("a kanji name and a half-width class, CP932");
    mixedU8.print("a kanji name and a half-width class, UTF-8");
    broken.print("UTF-8 cut short, or with a Latin-1 name");
    return latin.held() && s8.held() && mixedCp.held() && mixedU8.held();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir(QStringLiteral("/dev/shm/sweep-XXXXXX"));  // in memory: each save is a synced write
    bool held = halfWidthKana(dir);
    held = kanjiNames(dir) && held;
    held = latinAndMixedNames(dir) && held;
    std::printf("%s\n", held ? "held: no file read as other text without a question, no valid settings file refused "
                               "or changed beyond the line set"
                             : "NOT HELD (see above)");
    return held ? 0 : 1;
}
