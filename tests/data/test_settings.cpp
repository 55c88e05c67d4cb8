#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <optional>
#include <set>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../support/Fixture.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "platform/text/cp932.h"
#include "main/data/RawSql.h"

namespace {
kp::Rows rows(std::initializer_list<std::array<const char*, 4>> list) {
    kp::Rows r;
    r.columns = {"KEY1", "KEY2", "value1", "value2"};
    for (const auto& a : list) r.rows.push_back({kp::Value(a[0]), kp::Value(a[1]), kp::Value(a[2]),
                                                 a[3] ? kp::Value(a[3]) : kp::Value::null()});
    return r;
}
}  // namespace

TEST(Settings, LaterDuplicatesWinAndFlagsAreExact) {
    const kp::Settings s = kp::Settings::FromRows(rows({
        {"SYSTEM", "AUTO", "1", nullptr}, {"SYSTEM", "IOSTART", "1 ", nullptr},
        {"SYSTEM", "INTERVAL", "5", nullptr}, {"SYSTEM", "INTERVAL", "10", nullptr},
        {"SYSTEM", "MAXNUM", "", nullptr}, {"SYSTEM", "WAITSEC", "x", nullptr},
        {"TARGET", "STYLE", "text", nullptr},
        {"SYSTEM", "USER", "ADMIN", "11111111111111111111"}, {"SYSTEM", "USER", "B", "0101"},
        {"SYSTEM", "DEPT", "D1", "Class 1"},
    }));
    EXPECT_TRUE(s.autoRead());
    EXPECT_FALSE(s.ioStart());  // "1 " is not "1"
    EXPECT_EQ(s.number("SYSTEM", "INTERVAL", 0), 10);
    EXPECT_FALSE(s.number("SYSTEM", "MAXNUM"));
    EXPECT_EQ(s.number("SYSTEM", "WAITSEC", 7), 7);
    EXPECT_EQ(s.number("SYSTEM", "MISSING", 3), 3);
    EXPECT_FALSE(s.targetsTyped());  // the comparison with TEXT is exact
    EXPECT_EQ(s.value("SYSTEM", "NAME2", "none"), "none");
    EXPECT_EQ(s.valueOr("SYSTEM", "MAXNUM", "0"), "0");
    ASSERT_EQ(s.users().size(), 2u);
    EXPECT_EQ(s.users()[1].second, "0101");
    ASSERT_EQ(s.depts().size(), 1u);
    // A group keeps every row in the order read, duplicates and all.
    const auto system = s.group("SYSTEM");
    ASSERT_EQ(system.size(), 9u);
    EXPECT_EQ(system[2].value1, "5");
    EXPECT_EQ(system[3].value1, "10");
    EXPECT_EQ(system[7].value2, "0101");
    EXPECT_TRUE(s.group("NOPE").empty());
}

// A typed count of minutes is read from its start: blanks skipped, then sign, digits, decimal
// point and exponent as far as they form a number. The interval counts a text without one as 0
// and holds 0 to 9999.
TEST(Settings, LeadingNumberReadsAsFarAsTheTextFormsANumber) {
    using N = std::optional<double>;
    struct Case {
        QString text;
        N leading, interval;
    };
    const Case cases[] = {
        {"+5", 5, 5},         {" - 5", -5, {}},      {"9999.9", 9999.9, {}}, {"1e3", 1000, 1000},
        {"2.5E+1", 25, 25},   {"5e-1min", 0.5, 0.5}, {"3e", 3, 3},           {"3e+", 3, 3},
        {"7.", 7, 7},         {".5", 0.5, 0.5},      {"1,000", 1, 1},        {"0x10", 0, 0},
        {QString::fromUtf8("3 0分"), 30, 30},        {"\t12\r\n", 12, 12},
        {"ten", {}, 0},       {"", {}, 0},           {".", {}, 0},           {"+", {}, 0},
        {"e3", {}, 0},        {QString::fromUtf8("１０"), {}, 0},
        {"1e999", {}, {}},    {"-1e999", {}, {}},    {"1e-999", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kp::LeadingNumber(c.text), c.leading) << c.text.toStdString();
        EXPECT_EQ(kp::SettingNumber(kp::setting::Interval, c.text), c.interval) << c.text.toStdString();
    }
}

TEST(Settings, SoundFilesStayInsideTheSoundFolder) {
    kp::SetProgramFolder("/opt/kp");
    struct Case { const char* stored; const char* path; } cases[] = {
        {"", "/opt/kp/sound/pikabu.wav"},
        {"sound\\pikabu.wav", "/opt/kp/sound/pikabu.wav"},
        {"C:\\Windows\\media\\ding.wav", "/opt/kp/sound/ding.wav"},
        {"/etc/passwd", "/opt/kp/sound/passwd"},
        {"..\\..", "/opt/kp/sound/pikabu.wav"},
        {"ding.wav", "/opt/kp/sound/ding.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(kp::SoundFilePath(c.stored, "pikabu.wav"), c.path) << c.stored;
    kp::SetProgramFolder({});
}

class TextTablesTest : public ::testing::Test {
protected:
    void SetUp() override { kp::SetProgramFolder(dir.path()); }
    void TearDown() override { kp::SetProgramFolder({}); kptest::ResetProgramState(); }
    void writeLabel(const QString& text) {
        QByteArray b;
        ASSERT_TRUE(kv::text::toCp932(text, b));
        QFile f(dir.filePath("Label.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    QTemporaryDir dir;
};

TEST_F(TextTablesTest, MissingFileGivesErrorEverywhere) {
    kp::LoadLabelIni();
    EXPECT_EQ(kp::LoadedTexts().MsgText.size(), 50);
    EXPECT_EQ(kp::LoadedTexts().LabelText.size(), 271);
    EXPECT_EQ(kp::LoadedTexts().AppNameText[0], "ERROR");
    EXPECT_EQ(kp::LoadedTexts().LabelText[270], "ERROR");
}

TEST_F(TextTablesTest, KeysSectionsAndEmptyValues) {
    writeLabel(QString::fromUtf8("[MESSAGE]\r\nM03=メッセージ\r\nM05=\r\n[menu]\r\nm03=入退室\r\n"
                                 "[LABEL]\r\nL009=九\r\nL270=最後\r\nL9=wrong key form\r\n[APPNAME]\r\nA00=Kelvara\r\n"));
    kp::LoadLabelIni();
    EXPECT_EQ(kp::MsgText(3), QString::fromUtf8("メッセージ"));
    EXPECT_EQ(kp::MsgText(5), "");
    EXPECT_EQ(kp::MenuText(3), QString::fromUtf8("入退室"));
    EXPECT_EQ(kp::MsgText(4), "ERROR");
    EXPECT_EQ(kp::LabelText(9), QString::fromUtf8("九"));
    EXPECT_EQ(kp::LabelText(270), QString::fromUtf8("最後"));
    EXPECT_EQ(kp::AppNameText(0), "Kelvara");
    EXPECT_EQ(kp::ButtonText(0), "ERROR");
}

// A text is what the file holds, whatever its length and characters: never cut (at 2047 bytes
// of CP932, as a fixed buffer would) nor a character CP932 cannot hold turned into "?".
TEST_F(TextTablesTest, LongValuesAndLettersCp932CannotHoldAreReadWhole) {
    const QString cp932Long = "a" + QString(1500, QChar(0x3042));  // 1 + 3000 bytes in CP932
    writeLabel("[LABEL]\r\nL001=" + cp932Long + "\r\n");
    kp::LoadLabelIni();
    EXPECT_EQ(kp::LabelText(1), cp932Long);
    const QString utf8Long = QString::fromUtf8("Łukasz ") + QString(1100, QChar(0x7D42));
    QFile f(dir.filePath("Label.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("[MENU]\r\nM00=" + utf8Long + "\r\n").toUtf8());
    f.close();
    kp::LoadLabelIni();
    EXPECT_EQ(kp::MenuText(0), utf8Long);
    EXPECT_EQ(kp::GetIniValue("M00", "MENU", dir.filePath("Label.ini")), utf8Long);
}

// The file the program reads: the staged one, in CP932 with CRLF as the installation supplies it.
TEST_F(TextTablesTest, ShippedFileHasEveryKey) {
    QFile staged(KELVARA_STAGE_MAIN "/Label.ini");
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    const QByteArray bytes = staged.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(bytes);
    EXPECT_TRUE(utf8.hasError());  // not the UTF-8 source
    EXPECT_EQ(kv::text::fromCp932(bytes).left(200), kv::text::decodeAnsiOrUtf8(bytes).left(200));
    EXPECT_TRUE(bytes.contains("\r\n"));
    ASSERT_TRUE(QFile::copy(staged.fileName(), dir.filePath("Label.ini")));
    kp::LoadLabelIni();
    QFile source(KELVARA_SOURCE_DIR "/data/Label.ini");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(source.readAll()).contains("M12=" + kp::MsgText(12)));
    for (const auto* t : {&kp::LoadedTexts().MsgText, &kp::LoadedTexts().ButtonText, &kp::LoadedTexts().AppNameText,
                          &kp::LoadedTexts().MenuText, &kp::LoadedTexts().LabelText})
        for (int i = 0; i < t->size(); ++i) EXPECT_NE((*t)[i], "ERROR") << i;
    EXPECT_FALSE(kp::AppNameText(0).isEmpty());
}

// Half-width katakana beside Latin letters in the shipped CP932 file (L002=ｸﾗｽA is no UTF-8;
// M03=ﾅｵA would also be the UTF-8 of ŵA): the file is read, each text as written.
TEST_F(TextTablesTest, HalfWidthKanaBesideLettersAreRead) {
    QFile staged(KELVARA_STAGE_MAIN "/Label.ini");
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    QByteArray bytes = staged.readAll();
    const qsizetype l002 = bytes.indexOf("\r\nL002=");
    ASSERT_GT(l002, 0);
    bytes.replace(l002 + 2, bytes.indexOf("\r\n", l002 + 2) - l002 - 2, "L002=\xB8\xD7\xBD" "A");
    QFile copy(dir.filePath("Label.ini"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(bytes);
    copy.close();
    kp::LoadLabelIni();
    EXPECT_EQ(kp::LabelText(2), QString::fromUtf8("ｸﾗｽA"));
    EXPECT_NE(kp::LabelText(3), "ERROR");

    writeLabel(QString::fromUtf8("[MESSAGE]\r\nM03=ﾅｵA\r\n[LABEL]\r\nL002=ﾐｷB\r\n"));
    kp::LoadLabelIni();
    EXPECT_EQ(kp::MsgText(3), QString::fromUtf8("ﾅｵA"));
    EXPECT_EQ(kp::LabelText(2), QString::fromUtf8("ﾐｷB"));
}

using ValuesRoundTrip = kptest::ProgramFixture;

TEST_F(ValuesRoundTrip, QuotesAndLeadingZerosComeBackUnchanged) {
    const QString quote = "O'Brien \"x\"";
    kp::RawSql(kp::Db()).execute("INSERT INTO MsgTable (Id, Msg, fontsize) VALUES (?, ?, ?)", {"007", "007", 12});
    kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Memo1) VALUES (?, ?, ?)", {"007", quote, "007"});
    kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1) VALUES ('DEPT', ?, ?)", {"007", quote});
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT Id, Msg FROM MsgTable").text(0, 1), "007");
    const kp::Rows p = kp::RawSql(kp::Db()).query("SELECT ID, Name, Memo1 FROM personal WHERE ID = ?", {"007"});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p.text(0, 0), "007");
    EXPECT_EQ(p.text(0, 1), quote);
    EXPECT_EQ(p.text(0, 2), "007");
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT value1 FROM Ini WHERE KEY2 = '007'").text(0, 0), quote);
    // Text comparisons ignore letter case.
    kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name) VALUES ('ABC1', 'x')");
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT count(*) FROM personal WHERE ID = ?", {"abc1"}).text(0, 0), "1");
}

namespace {

// The settings a header declares: each variable of type SettingDef, however the declaration is
// written (inline, constexpr, static, const; SettingDef, kp::SettingDef or ::kp::SettingDef;
// `{...}`, `= {...}`, `= SettingDef{...}`, `(...)`; several in one declaration), with the first
// two texts of its initializer (its keys, when given as text, as the table test needs them).
// Comments and literals declare nothing.
struct DeclaredSetting {
    QString name, key1, key2;
    bool ranged = false;
};

// The text with its comments blanked, and the same with the insides of its literals blanked too
// (`bare`): declarations are looked for in the bare text, keys read from the other.
struct HeaderCode {
    QString code, bare;
};

HeaderCode CodeOf(const QString& text) {
    HeaderCode out{text, text};
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') out.bare[i++] = ' ';
                if (i < text.size()) out.bare[i] = ' ';
            }
        } else if (text.mid(i, 2) == "//") {
            for (; i < text.size() && text[i] != '\n'; ++i) out.code[i] = out.bare[i] = ' ';
        } else if (text.mid(i, 2) == "/*") {
            const int end = text.indexOf("*/", i + 2);
            for (const int stop = end < 0 ? text.size() : end + 2; i < stop; ++i)
                if (text[i] != '\n') out.code[i] = out.bare[i] = ' ';
            --i;
        }
    }
    return out;
}

std::vector<DeclaredSetting> DeclaredSettings(const QString& text) {
    static const QRegularExpression type(QString::fromUtf8(R"re((?<![\w:])(?:::\s*)?(?:kp\s*::\s*)?SettingDef\s+(?=[A-Za-z_]))re"));
    static const QRegularExpression declarator(QString::fromUtf8(
        R"re(\s*([A-Za-z_]\w*)\s*(?:=\s*(?:(?:::\s*)?(?:kp\s*::\s*)?SettingDef\s*)?)?([{(]))re"));
    static const QRegularExpression key(QString::fromUtf8(R"re("([^"]*)")re"));
    const HeaderCode header = CodeOf(text);
    const QString& bare = header.bare;
    std::vector<DeclaredSetting> found;
    for (auto it = type.globalMatch(bare); it.hasNext();) {
        int at = it.next().capturedEnd();
        for (;;) {
            const QRegularExpressionMatch m = declarator.match(bare, at, QRegularExpression::NormalMatch,
                                                               QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch()) break;
            // The initializer, to its closing bracket.
            int depth = 0, end = m.capturedStart(2);
            for (; end < bare.size(); ++end) {
                if (bare[end] == '{' || bare[end] == '(') ++depth;
                else if ((bare[end] == '}' || bare[end] == ')') && --depth == 0) break;
            }
            const QString init = header.code.mid(m.capturedStart(2), end - m.capturedStart(2) + 1);
            DeclaredSetting d{m.captured(1), {}, {}, init.contains(QLatin1String("SettingRange"))};
            auto keys = key.globalMatch(init);
            if (keys.hasNext()) d.key1 = keys.next().captured(1);
            if (keys.hasNext()) d.key2 = keys.next().captured(1);
            found.push_back(d);
            at = end + 1;
            while (at < bare.size() && bare[at].isSpace()) ++at;
            if (at >= bare.size() || bare[at] != ',') break;
            ++at;
        }
    }
    return found;
}

}  // namespace

TEST(SettingsTable, ReadsADeclarationHoweverItIsWritten) {
    const QString header = QString::fromUtf8(R"(
struct SettingDef {
    const char* key1;
};
struct SettingDef;
QString Describe(const SettingDef& d, SettingDef* p);
const QList<QPair<SettingDef, QString>> rows = {};
inline constexpr SettingDef A{"K", "A", SettingKind::Text, ""};
inline constexpr SettingDef B = {"K", "B", SettingKind::Whole, "0", SettingRange{0, 9, EmptyFill::Refused}};
kp::SettingDef C{"K", "C", SettingKind::Text, ""};
static const ::kp::SettingDef D = SettingDef{"K", "D", SettingKind::Text, ""};
constexpr SettingDef E("K", "E", SettingKind::Text, "");
constexpr SettingDef F{"K", "F", SettingKind::Text, "}"}, G{"K", "G", SettingKind::Text, ""};
// constexpr SettingDef H{"K", "H", SettingKind::Text, ""};
/* constexpr SettingDef I{"K", "I", SettingKind::Text, ""}; */
const char* text = "constexpr SettingDef J{}";
inline constexpr SettingDef K{kSystem, "K", SettingKind::Text, ""};
)");
    QStringList read;
    for (const DeclaredSetting& d : DeclaredSettings(header))
        read << QStringLiteral("%1 %2/%3%4").arg(d.name, d.key1, d.key2, d.ranged ? QStringLiteral(" ranged") : QString());
    EXPECT_EQ(read.join(QStringLiteral(", ")).toStdString(), "A K/A, B K/B ranged, C K/C, D K/D, E K/E, F K/F, G K/G, K K/");
}

// The table the writer checks rows against lists every setting the header declares: a declared
// setting left out of it would lose its range check on every save.
TEST(SettingsTable, ListsEverySettingTheHeaderDeclares) {
    QFile header(QStringLiteral(KELVARA_SOURCE_DIR "/main/data/Settings.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    int ranged = 0;
    const std::vector<DeclaredSetting> declared = DeclaredSettings(QString::fromUtf8(header.readAll()));
    for (const DeclaredSetting& d : declared) {
        ranged += d.ranged ? 1 : 0;
        // Keys given as text, so that the table can be compared with what is declared.
        EXPECT_NE(kp::FindSetting(d.key1, d.key2), nullptr) << d.name.toStdString();
    }
    EXPECT_EQ(int(declared.size()), int(kp::SettingsTable().size()));
    EXPECT_GE(ranged, 7);  // the reading found the ranged ones
}

TEST(SettingsTable, EachPairDeclaredOnceAndReadByItsKind) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const kp::SettingDef& d : kp::SettingsTable()) {
        EXPECT_TRUE(seen.insert({d.key1, d.key2}).second) << d.key1 << "/" << d.key2;
        EXPECT_EQ(kp::FindSetting(d.key1, d.key2), &d);
    }
    EXPECT_EQ(kp::FindSetting("system", "interval"), nullptr);  // pairs are compared exactly

    using namespace kp::setting;
    const kp::Settings s = kp::Settings::FromRows(rows({
        {"SYSTEM", "HISTORY", "7", nullptr}, {"SYSTEM", "HISTORY", "2.5", nullptr},  // the later row wins
        {"SYSTEM", "MAXNUM", "many", nullptr}, {"SYSTEM", "INTERVAL", "3 min", nullptr},
        {"SYSTEM", "COLOR0", "255", nullptr}, {"SYSTEM", "COLOR1", "16777216", nullptr},
        {"SYSTEM", "REFUSED", "1", nullptr}, {"SYSTEM", "LEAVING", "true", nullptr},
        {"MESSAGE", "IN", "Hello", nullptr},
    }));
    EXPECT_EQ(s.whole(History), 2);  // halves go to the even number
    EXPECT_EQ(s.whole(MaxNum), std::nullopt);
    EXPECT_EQ(s.wholeOr(MaxNum), 0);
    EXPECT_EQ(s.wholeOr(History), 2);
    EXPECT_EQ(s.numberOr(Interval), 3.0);
    EXPECT_EQ(s.numberOr(FontSize), 18.0);  // missing: the fallback
    EXPECT_EQ(s.colour(Colour0), 255);
    EXPECT_EQ(s.colour(Colour1), std::nullopt);
    EXPECT_EQ(s.colour(Colour2), std::nullopt);
    EXPECT_TRUE(s.flag(Refused));
    EXPECT_FALSE(s.flag(Leaving));
    EXPECT_FALSE(s.flag(CMethod));
    EXPECT_EQ(s.text(MsgIn), "Hello");
    EXPECT_EQ(s.text(MsgOut), "");
}
