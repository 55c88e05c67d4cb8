/*
 * Text helpers for the installer's paths and file lists. They pick a field from a split line, add
 * or drop one leading or trailing delimiter, search and replace without regard to case, convert to
 * full width, and split a list item into its path and options. None of them keeps state. A slash
 * and a backslash both count as delimiters.
 */
#include "installer/core/StrOp.h"

namespace kv::setup {

QString GetField(const QString& text, QChar sep, int n) {
    // Fields count from 1, so n of 0 or less has no field. split keeps empty parts, so field 2 of
    // "a,,b" is empty and field 4 is missing.
    if (n < 1) return {};
    const QStringList parts = text.split(sep);
    return n <= parts.size() ? parts[n - 1] : QString();
}

QString AddPathDelim(const QString& text, QChar mode) {
    if (text.isEmpty() && (mode == 'T' || mode == 'B')) return QStringLiteral("/");
    if (mode == 'T') return isPathDelim(text.front()) ? text : '/' + text;
    if (mode == 'B') return isPathDelim(text.back()) ? text : text + '/';
    // Any mode other than 'T' or 'B' leaves the text as it is.
    return text;
}

QString RemovePathDelim(const QString& text, QChar mode) {
    if (text.isEmpty()) return text;
    if (mode == 'T' && isPathDelim(text.front())) return text.mid(1);
    if (mode == 'B' && isPathDelim(text.back())) return text.left(text.size() - 1);
    return text;
}

int ContainsText(const QString& sub, const QString& text) {
    if (sub.isEmpty()) return 0;
    // indexOf gives -1 when sub is absent, so adding 1 yields 0 then and a 1-based position
    // otherwise: "ab" in "xAB" gives 2.
    return static_cast<int>(text.indexOf(sub, 0, Qt::CaseInsensitive)) + 1;
}

QString ReplaceText(const QString& text, const QString& old, const QString& repl) {
    if (old.isEmpty()) return text;
    QString out = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = out.indexOf(old, from, Qt::CaseInsensitive);
        if (at < 0) break;
        qsizetype len = old.size();
        // Example: "a/old/b" with old "old" and repl "new/". The match at 2 also takes the '/'
        // after it, which gives "a/new/b" and not "a/new//b".
        if (!repl.isEmpty() && isPathDelim(repl.back()) && at + len < out.size() &&
            isPathDelim(out[at + len]))
            ++len;
        out.replace(at, len, repl);
        from = at + repl.size();
    }
    return out;
}

QString ToFullWidth(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const ushort u = c.unicode();
        // 0x21 to 0x7E move to U+FF01 to U+FF5E, so 'A' (0x41) becomes U+FF21. Other characters
        // stay.
        if (u == 0x20) c = QChar(0x3000);
        else if (u > 0x20 && u < 0x7F) c = QChar(u - 0x21 + 0xFF01);
    }
    return out;
}

PathItem SplitPathItem(const QString& item) {
    // The scan starts at size-2 because a ',' in the last place has no '/' after it. For
    // "a,b/c,/X" the last ",/" is at 5, which gives path "a,b/c" and options "/X", the '/'
    // included.
    for (qsizetype i = item.size() - 2; i >= 0; --i)
        if (item[i] == QLatin1Char(',') && item[i + 1] == QLatin1Char('/'))
            return {item.left(i), item.mid(i + 1)};
    // No options: a trailing "," (an empty option text) is not part of the path either.
    if (item.endsWith(QLatin1Char(','))) return {item.left(item.size() - 1), {}};
    return {item, {}};
}

QString JoinPathItem(const QString& path, const QString& options) {
    return options.isEmpty() ? path : path + ',' + options;
}

bool HasOption(const QString& options, char letter) {
    return options.contains(QString('/') + QLatin1Char(letter), Qt::CaseInsensitive);
}

}  // namespace kv::setup
