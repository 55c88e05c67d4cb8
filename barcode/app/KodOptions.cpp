/*
 * Turns option lines into OptionAction values. Each line is upper-cased in ASCII and matched
 * against a fixed sequence of exact and prefix tests, and the first test that matches wins, so a
 * more specific option must be tested before any prefix it shares. The refusal helpers check a
 * whole list with the same parser before any of it is applied. WithAbsoluteSaveNames rewrites
 * /SAVE: lines for a second start, and HandOverText and HandOverLines carry the arguments to the
 * running instance and split them back into lines there.
 */
#include "barcode/app/KodOptions.h"

#include <QDir>
#include <QRegularExpression>

#include "barcode/encoders/symbologies.h"
#include "platform/text/cp932.h"

namespace kd::app {

// Only 'a'..'z' move down by 32 to 'A'..'Z'; full-width and other letters pass through unchanged.
QString AsciiUpper(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
    return r;
}

bool NumberFrom(const QString& line, int position, int& value) {
    // The position is 1-based: with position 4, "/HT120" yields mid(3), which is "120".
    const QString rest = line.mid(position - 1);
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    // The whole rest must be the number, so "/HT12a" and a bare "/HT" (an empty rest) both fail
    // and `value` is left untouched.
    if (!number.match(rest).hasMatch()) return false;
    bool ok = false;
    const int v = rest.toInt(&ok, 10);
    // The pattern also accepts digits beyond the int range, such as "99999999999"; toInt rejects
    // those here.
    if (!ok) return false;
    value = v;
    return true;
}

bool IsAutomationSwitch(const QString& line) {
    const QString u = AsciiUpper(line);
    // A prefix alone ("/" or "-") is no switch; at least one letter must follow it.
    if (u.size() < 2 || (u[0] != '/' && u[0] != '-')) return false;
    const QString word = u.mid(1);
    return word == QLatin1String("AUTOMATION") || word == QLatin1String("EMBEDDING");
}

StartMode DetectStartMode(const QStringList& arguments) {
    auto has = [&](const char* word) {
        for (const QString& a : arguments) {
            const QString u = AsciiUpper(a);
            if (u.size() >= 2 && (u[0] == '/' || u[0] == '-') && u.mid(1) == QLatin1String(word))
                return true;
        }
        return false;
    };
    // The tests run in this order, so "/REGSERVER /AUTOMATION" gives Automation.
    if (has("AUTOMATION") || has("EMBEDDING")) return StartMode::Automation;
    if (has("REGSERVER")) return StartMode::RegServer;
    if (has("UNREGSERVER")) return StartMode::UnregServer;
    return StartMode::StandAlone;
}

OptionAction ParseOptionLine(const QString& line) {
    using K = OptionAction::Kind;
    OptionAction a;
    // Matching uses the upper-cased copy `u`; texts that must keep their case, such as a save name
    // or the code, are taken from `line`.
    const QString u = AsciiUpper(line);
    // An empty line stays the default Skip.
    if (u.isEmpty()) return a;
    auto is = [&](const char* t) { return u == QLatin1String(t); };
    auto starts = [&](const char* t) { return u.startsWith(QLatin1String(t)); };
    // Each call overwrites all three fields, so no value is left over from an earlier match.
    auto set = [&](K k, int v = 0, const QString& text = {}) {
        a.kind = k;
        a.value = v;
        a.text = text;
        return a;
    };
    auto number = [&](K k, int position) {
        int v = 0;
        // An unreadable number gives Skip rather than the option with 0.
        return NumberFrom(u, position, v) ? set(k, v) : set(K::Skip);
    };

    // This is tested first so that an automation switch can never fall through to CodeText.
    if (IsAutomationSwitch(line)) return set(K::AutomationSwitch);
    if (is("/S")) return set(K::Minimise);
    // The exact "/ST" must be tested before the prefix test for "/ST" below, which would otherwise
    // read it as a StartChar with no character.
    if (is("/ST")) return set(K::TrayClose);
    // The name keeps its letter case: file names on this system are case-sensitive.
    if (starts("/SAVE:")) return set(K::Save, 0, line.mid(6));
    // Symbology options are exact matches against the table, tested before the other switches.
    for (const kd::Symbology& s : kd::kSymbologies)
        if (is(s.option)) return set(K::CodeType, s.number);
    if (is("/TN1")) return set(K::Thin, 0);
    if (is("/TN2")) return set(K::Thin, 1);
    if (is("/TN3")) return set(K::Thin, 2);
    if (is("/CD1")) return set(K::CheckDigit, 1);
    if (is("/CD0")) return set(K::CheckDigit, 0);
    if (is("/CC1")) return set(K::CodeChar, 1);
    if (is("/CC0")) return set(K::CodeChar, 0);
    if (is("/BC1")) return set(K::BoxDraw, 1);
    if (is("/BC0")) return set(K::BoxDraw, 0);
    // "/STA" gives StartChar "A", and "/STAB" also gives "A", because mid(3, 1) keeps one
    // character.
    if (starts("/ST")) return set(K::StartChar, 0, u.mid(3, 1));
    if (starts("/SP")) return set(K::StopChar, 0, u.mid(3, 1));
    // The number starts after the three-letter prefix, so "/HT-5" gives -5; the range is applied
    // later, when the option meets the state.
    if (starts("/HT")) return number(K::BarHeight, 4);
    if (starts("/LM")) return number(K::LeftMargin, 4);
    if (starts("/TM")) return number(K::TopMargin, 4);
    // The comment comes from `u`, so "/c:abc" stores "ABC".
    if (starts("/C:")) return set(K::Comment, 0, u.mid(3));
    if (is("/CAU")) return set(K::CommentPos, 0);
    if (is("/CAD")) return set(K::CommentPos, 1);
    if (is("/CAL")) return set(K::CommentAlign, 0);
    if (is("/CAC")) return set(K::CommentAlign, 1);
    if (is("/CAR")) return set(K::CommentAlign, 2);
    if (is("/CWM")) return set(K::CopyKind, 2);
    if (is("/CEM")) return set(K::CopyKind, 1);
    if (is("/CBM")) return set(K::CopyKind, 0);
    // The number starts at position 5, after "/QRV" or "/QRE".
    if (starts("/QRV")) return number(K::QRVersion, 5);
    if (starts("/QRE")) return number(K::QRLevel, 5);
    if (is("/VOFF")) return set(K::TrayOff);
    if (is("/VON")) return set(K::TrayOn);
    if (is("/EXIT")) return set(K::Exit);
    // Anything else, including an unknown switch such as "/XYZ", is code text with its letter case
    // kept.
    return set(K::CodeText, 0, line);
}

QString SaveNameRefusal(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("保存するファイルの名前がありません: /SAVE: の後が空です");
    // The command line is decoded as UTF-8: a byte that is none became U+FFFD, and the file
    // would be saved under a name other than the one given.
    if (name.contains(QChar::ReplacementCharacter))
        return QStringLiteral("保存するファイルの名前に UTF-8 の文字として読めないバイトがあります: %1").arg(name);
    return {};
}

QString OptionListRefusal(const QStringList& lines) {
    // The first refusal in line order is returned. For each line the save name is checked first,
    // then the field length, then whether the comment can be stored.
    for (const QString& line : lines) {
        const OptionAction a = ParseOptionLine(line);
        if (a.kind == OptionAction::Save)
            if (QString refusal = SaveNameRefusal(a.text); !refusal.isEmpty()) return refusal;
        const bool comment = a.kind == OptionAction::Comment;
        if (comment || a.kind == OptionAction::CodeText)
            if (QString refusal = FieldLengthRefusal(comment, a.text.size()); !refusal.isEmpty()) return refusal;
        if (comment)
            if (QString refusal = CommentStoreRefusal(a.text, kv::text::firstWithoutCp932Form(a.text)); !refusal.isEmpty())
                return refusal;
    }
    return {};
}

QString CommentStoreRefusal(const QString& comment, const QString& unsaveable) {
    if (comment.contains(u'\r') || comment.contains(u'\n'))
        return QStringLiteral("コメントに改行があります: 設定ファイルに保存できません");
    if (!unsaveable.isEmpty())
        return QStringLiteral("コメントの文字「%1」は設定ファイルに保存できません").arg(unsaveable);
    return {};
}

QString FieldLengthRefusal(bool comment, qsizetype length) {
    // Exactly kFieldMaxLength characters pass; one more is refused and reported with its real
    // count.
    if (length <= kFieldMaxLength) return {};
    return QStringLiteral("%1が長すぎます: %2文字あります（最大 %3 文字）")
        .arg(comment ? QStringLiteral("コメント") : QStringLiteral("コード"))
        .arg(length)
        .arg(kFieldMaxLength);
}

QStringList WithAbsoluteSaveNames(const QStringList& lines, const QString& folder) {
    QStringList out = lines;
    for (QString& line : out) {
        // The parser is reused, so "/save:" in any case is found; in every case the prefix is 6
        // characters long.
        if (ParseOptionLine(line).kind != OptionAction::Save) continue;
        const QString name = line.mid(6);
        // Joined as text: a trailing "/" stays, so a folder given as the name is still refused.
        if (!name.isEmpty() && !QDir::isAbsolutePath(name))
            line = line.left(6) + QDir(folder).absolutePath() + QLatin1Char('/') + name;
    }
    return out;
}

QString HandOverText(const QStringList& arguments) {
    QString text;
    // ["A","B"] first builds "\r\nA\r\nB", and dropping the first character leaves "\nA\r\nB". An
    // empty list gives "".
    for (const QString& a : arguments) text += QStringLiteral("\r\n") + a;
    if (!text.isEmpty()) text.remove(0, 1);
    return text;
}

QStringList HandOverLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    // CR LF comes first in the alternation, so it counts as one break, not two. The text
    // "\nA\r\nB" splits into "", "A" and "B", and the leading empty line parses as Skip.
    return text.split(breaks);
}

}  // namespace kd::app
