#pragma once
// Text helpers of the installer. Texts are decoded to Unicode when a file is read, so a
// double-byte character is never split at a trail byte that looks like "\" or "|".
#include <QString>
#include <QStringList>

namespace kv::setup {

inline bool isPathDelim(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// The n-th field (from 1) of text split at sep; a missing field is empty.
QString GetField(const QString& text, QChar sep, int n);
// Mode 'T': a leading delimiter, 'B': a trailing one; an empty text becomes "/".
QString AddPathDelim(const QString& text, QChar mode);
QString RemovePathDelim(const QString& text, QChar mode);
// 1-based position of sub in text without regard to case, 0 when absent or sub is empty.
int ContainsText(const QString& sub, const QString& text);
// Replaces every occurrence of old (any case) by repl; a delimiter right after old is dropped
// when repl ends in one. Scanning goes on after the inserted text, so repl is never re-expanded.
QString ReplaceText(const QString& text, const QString& old, const QString& repl);
// ASCII and the blank mapped to their full-width forms.
QString ToFullWidth(const QString& text);

// An item "path,options" of a file list. The options begin at the last "," that is followed
// by "/", so a comma inside a folder or file name never cuts the path short.
struct PathItem {
    QString path;
    QString options;  // without the separating ","
};
PathItem SplitPathItem(const QString& item);
// The item again: path, and "," + options when there are options.
QString JoinPathItem(const QString& path, const QString& options);
// True when options hold "/" + letter (any case).
bool HasOption(const QString& options, char letter);

}  // namespace kv::setup
