// The text tables from any Label.ini: one that is no text or shows no table is refused naming the
// file, and leaves the tables as they were; otherwise every table has its length, and one read of
// the file gives what reading each key alone gives: the whole value, whatever its length and
// characters.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "main/data/Clock.h"
#include "main/data/Database.h"
#include "main/data/TextTables.h"
#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"
#include "tests/fuzz/fuzz.h"

namespace {

void checkTable(const QStringList& table, qsizetype length, const char* section, QChar letter, int digits,
                const QString& file, kfuzz::Input& in, bool readAlone) {
    FUZZ_CHECK(table.size() == length);
    // One key of one table read alone per input (every key would read the file hundreds of times).
    if (readAlone) {
        const int n = in.choose(int(length));
        const QString key = letter + QString::number(n).rightJustified(digits, QLatin1Char('0'));
        FUZZ_CHECK_MSG(kp::GetIniValue(key, QLatin1String(section), file) == table[n], key);
        FUZZ_CHECK_MSG(kv::ini::IniFile(file).readString(QLatin1String(section), key, QStringLiteral("ERROR")) == table[n], key);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    kp::SetProgramFolder(folder.path());
    kfuzz::Input in(data, size);
    const QByteArray choices = in.piece();
    const QByteArray file = in.rest();
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Label.ini"));
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
    }
    // A file that is no text or lacks a table is refused and leaves the tables as they were.
    const QStringList before = kp::LoadedTexts().LabelText;
    try {
        kp::LoadLabelIni();
    } catch (const kp::UserFailure& f) {
        FUZZ_CHECK(f.reason.contains(QLatin1String("Label.ini")));
        FUZZ_CHECK(kp::LoadedTexts().LabelText == before);
        return 0;
    }
    const kp::TextTableSet& a = kp::LoadedTexts();
    kfuzz::Input pick(reinterpret_cast<const uint8_t*>(choices.constData()), size_t(choices.size()));
    // The profile function reads no UTF-16: a key alone is compared only in the other files.
    const bool utf16 = file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF");
    const int alone = utf16 ? -1 : pick.choose(5);
    checkTable(a.MsgText, 50, "MESSAGE", QLatin1Char('M'), 2, path, pick, alone == 0);
    checkTable(a.ButtonText, 20, "BUTTON", QLatin1Char('B'), 2, path, pick, alone == 1);
    checkTable(a.AppNameText, 3, "APPNAME", QLatin1Char('A'), 2, path, pick, alone == 2);
    checkTable(a.MenuText, 20, "MENU", QLatin1Char('M'), 2, path, pick, alone == 3);
    checkTable(a.LabelText, 271, "LABEL", QLatin1Char('L'), 3, path, pick, alone == 4);
    return 0;
}
