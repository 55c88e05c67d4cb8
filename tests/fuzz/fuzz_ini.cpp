// The INI engine over any file: every listed key reads back, names compare without regard to
// ASCII case, a write changes only the key written, a saved file reads back the same, and a save
// after a write keeps every line of the file but the one set byte for byte (or is refused, the
// file left as it was). A file whose bytes are no text (neither CP932, UTF-8 nor UTF-16) is
// refused at the line the strict decoder names, reads as nothing, and is never written over.
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <map>

#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"
#include "platform/text/textlines.h"
#include "tests/fuzz/fuzz.h"

using kv::ini::IniFile;

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Every value the file gives, by its first section and first key (as the reader finds them).
std::map<std::pair<QString, QString>, QString> everyValue(const IniFile& ini) {
    std::map<std::pair<QString, QString>, QString> out;
    for (const QString& s : ini.sections()) {
        FUZZ_CHECK(ini.hasSection(s));
        for (const QString& k : ini.keys(s)) {
            const auto v = ini.value(s, k);
            FUZZ_CHECK(v.has_value());
            const auto key = std::make_pair(s.toLower(), k.toLower());
            if (!out.count(key)) out[key] = *v;
        }
    }
    return out;
}

bool isAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 128) return false;
    return true;
}

// Letters and digits only, at least one: names and values the engine stores as given.
QString plainName(const QByteArray& b) {
    QString out;
    for (char c : b)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += QLatin1Char(c);
    return out.isEmpty() ? QStringLiteral("k") : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    const QString section = plainName(in.piece()), key = plainName(in.piece()), value = plainName(in.piece());
    const QByteArray file = in.rest();
    const QString path = folder().filePath(QStringLiteral("f.ini"));
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
    }
    IniFile ini(path);
    QString decoded;
    int badLine = 0;
    if (!kv::text::decodeTextOrUtf16(file, decoded, badLine)) {
        FUZZ_CHECK(ini.refusedLine() == badLine && badLine >= 1);
        FUZZ_CHECK(ini.sections().isEmpty());
        ini.writeString(section, key, value);
        FUZZ_CHECK(!ini.save());
        FUZZ_CHECK(!kv::ini::WritePrivateProfileString(section, key, value, path));
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == file);
        return 0;
    }
    FUZZ_CHECK(ini.refusedLine() == 0);
    const auto before = everyValue(ini);
    for (const auto& [names, v] : before) {
        // The reader's own texts contain no line break, so each is found again by its names.
        if (isAscii(names.first) && isAscii(names.second))
            FUZZ_CHECK(ini.value(names.first.toUpper(), names.second.toUpper()) == v);
        FUZZ_CHECK(ini.readString(names.first, names.second, QStringLiteral("def")) == v);
    }
    FUZZ_CHECK(ini.readString(QStringLiteral("no\nsuch"), key, QStringLiteral("def")) == QLatin1String("def"));

    // Save and read again: the same values, whatever the encoding.
    const QString copy = folder().filePath(QStringLiteral("g.ini"));
    FUZZ_CHECK(ini.save(copy));
    FUZZ_CHECK(everyValue(IniFile(copy)) == before);

    // A write changes the key written and nothing else.
    ini.writeString(section, key, value);
    FUZZ_CHECK(ini.value(section, key) == value);
    auto after = everyValue(ini);
    after.erase({section.toLower(), key.toLower()});
    auto expected = before;
    expected.erase({section.toLower(), key.toLower()});
    FUZZ_CHECK(after == expected);

    // Saved, every line read keeps its bytes but the one set (and the last one's end, when a line
    // follows it now): at most one changed, at most two added. Or the save is refused, and the
    // file stays as it was.
    QFile::remove(copy);
    if (!ini.save(copy)) {
        FUZZ_CHECK(!QFile::exists(copy));
        return 0;
    }
    std::vector<kv::text::FileLine> old, now;
    kv::text::FileForm oldForm, nowForm;
    int bad = 0;
    FUZZ_CHECK(kv::text::ReadLines(file, old, oldForm, bad));
    QFile saved(copy);
    FUZZ_CHECK(saved.open(QIODevice::ReadOnly));
    const QByteArray written = saved.readAll();
    FUZZ_CHECK(kv::text::ReadLines(written, now, nowForm, bad));
    // One encoding: a file read by a guess between two readings stays valid in both.
    if (oldForm.guessed) FUZZ_CHECK(kv::text::validBothWays(written));
    FUZZ_CHECK(written.size() <= IniFile::kMaxFileBytes);
    // The lines kept before and after the one changed or the ones added.
    size_t head = 0, tail = 0;
    const auto same = [](const kv::text::FileLine& a, const kv::text::FileLine& b) { return a.bytes == b.bytes && a.end == b.end; };
    while (head < old.size() && head < now.size() && same(old[head], now[head])) ++head;
    while (tail + head < old.size() && tail + head < now.size() && same(old[old.size() - 1 - tail], now[now.size() - 1 - tail])) ++tail;
    FUZZ_CHECK(head + tail + 1 >= old.size());
    FUZZ_CHECK(now.size() <= head + tail + 3);
    auto back = everyValue(IniFile(copy));
    back.erase({section.toLower(), key.toLower()});
    FUZZ_CHECK(back == expected);
    return 0;
}
