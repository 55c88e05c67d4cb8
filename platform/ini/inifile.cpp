#include "platform/ini/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>

#include "platform/file/readfile.h"
#include "platform/file/wholefile.h"
#include "platform/text/cp932.h"

namespace kv::ini {
namespace {

QString unquote(QString v) {
    v = v.trimmed();
    if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) ||
                          (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

}  // namespace

bool IniFile::load(const QString& path) {
    path_ = path;
    lines_.clear();
    refusedLine_ = 0;
    unreadable_.clear();
    utf16_ = kv::text::Utf16Order::None;
    utf16Mark_ = false;
    const kv::file::ReadResult file = kv::file::ReadWhole(path, kMaxFileBytes);
    if (file.missing()) return false;
    if (!file.ok()) {
        unreadable_ = file.reason;
        return false;
    }
    const QByteArray& bytes = file.bytes;
    const kv::text::Decoded read = kv::text::readTextOrUtf16(bytes, std::nullopt, kv::text::Asking::Settle);
    if (!read.ok()) {
        refusedLine_ = read.badLine;
        return false;
    }
    setText(path, read.text);
    // ASCII alone is no UTF-8 yet: what is added to it is written as the programs write.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    encoding_ = ascii ? kv::text::TextEncoding::Cp932 : read.encoding;
    utf16_ = kv::text::utf16Order(bytes, &utf16Mark_);
    return true;
}

QString IniFile::refusalText() const {
    if (refusedLine_ > 0) return kv::text::RefusedFileText(path_, refusedLine_);
    if (unreadable_.isEmpty()) return {};
    return kv::file::UnreadableFileText(path_, unreadable_);
}

void IniFile::setText(const QString& path, const QString& text) {
    path_ = path;
    lines_.clear();
    refusedLine_ = 0;
    unreadable_.clear();
    encoding_ = kv::text::TextEncoding::Cp932;
    utf16_ = kv::text::Utf16Order::None;
    utf16Mark_ = false;
    // CRLF, LF and a CR alone each end a line, as the decoder counts lines.
    QString joined = text;
    joined.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    joined.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList raw = joined.split('\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString& l = raw[i];
        if (i == raw.size() - 1 && l.isEmpty()) break;  // final line end
        Line line;
        line.text = l;
        const QString t = l.trimmed();
        if (t.startsWith('[')) {
            const qsizetype close = t.indexOf(']');
            line.isSection = true;
            line.section = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
        } else if (!t.startsWith(';') && t.contains('=')) {
            line.isKey = true;
            line.key = t.left(t.indexOf('=')).trimmed();
        }
        lines_.push_back(line);
    }
}

bool IniFile::save(const QString& path, Encoding encoding, QString* error) const {
    if (refused()) {
        if (error) *error = refusalText();
        return false;
    }
    const QString target = path.isEmpty() ? path_ : path;
    QString text;
    for (const Line& l : lines_) {
        text += l.text;
        text += QLatin1String("\r\n");
    }
    if (const QString lone = firstUnsaveable(text); !lone.isEmpty()) {
        if (error) *error = QString::fromUtf8("文字として書けない値があります（U+%1）").arg(lone[0].unicode(), 4, 16, QLatin1Char('0'));
        return false;
    }
    QByteArray bytes;
    if (utf16_ != kv::text::Utf16Order::None) {
        QStringEncoder utf16(utf16_ == kv::text::Utf16Order::LittleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             utf16Mark_ ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        bytes = utf16(text);
    } else {
        // Kept in its encoding where that reads back as this text without a question; otherwise
        // UTF-8 after a byte-order mark, which always does.
        const auto readsBack = [&text](const QByteArray& b) {
            const kv::text::Decoded back = kv::text::readText(b);
            return back.ok() && back.text == text;
        };
        const kv::text::TextEncoding as = encoding == Encoding::Cp932OrUtf8 ? kv::text::TextEncoding::Cp932 : encoding_;
        bool kept = false;
        if (as == kv::text::TextEncoding::Cp932) kept = kv::text::toCp932(text, bytes) && readsBack(bytes);
        else if (as == kv::text::TextEncoding::Utf8) kept = readsBack(bytes = text.toUtf8());
        if (!kept) bytes = "\xEF\xBB\xBF" + text.toUtf8();
    }
    return kv::file::WriteWhole(target, bytes, error);
}

QString IniFile::firstUnsaveable(const QString& text) const {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        else if (text[i].isSurrogate()) return text.mid(i, 1);
    }
    return {};
}

int IniFile::findSection(const QString& section) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].isSection && lines_[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const {
    size_t i = static_cast<size_t>(sectionLine) + 1;
    while (i < lines_.size() && !lines_[i].isSection) ++i;
    return static_cast<int>(i);
}

int IniFile::findKey(int sectionLine, const QString& key) const {
    if (sectionLine < 0) return -1;
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i)
        if (lines_[i].isKey && lines_[i].key.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const int k = findKey(findSection(section), key);
    if (k < 0) return std::nullopt;
    const QString& t = lines_[k].text;
    return unquote(t.mid(t.indexOf('=') + 1));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    return value(section, key).value_or(def);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const auto v = value(section, key);
    if (!v) return def;
    const QString s = v->trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    const qsizetype start = i;
    long long n = 0;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        n = n * 10 + (s[i].unicode() - '0');
        if (n > 0x7fffffffLL) n = 0x7fffffffLL;
        ++i;
    }
    if (i == start) return 0;  // present but not a number reads as 0, as the profile function does
    return static_cast<int>(neg ? -n : n);
}

bool IniFile::hasSection(const QString& section) const { return findSection(section) >= 0; }

QStringList IniFile::sections() const {
    QStringList out;
    for (const Line& l : lines_)
        if (l.isSection) out << l.section;
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    const int s = findSection(section);
    if (s < 0) return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (lines_[i].isKey) out << lines_[i].key;
    return out;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    int s = findSection(section);
    if (s < 0) {
        Line h;
        h.isSection = true;
        h.section = section;
        h.text = '[' + section + ']';
        lines_.push_back(h);
        s = static_cast<int>(lines_.size()) - 1;
    }
    Line kl;
    kl.isKey = true;
    kl.key = key;
    kl.text = key + '=' + value;
    const int k = findKey(s, key);
    if (k >= 0) {
        kl.key = lines_[k].key;
        kl.text = lines_[k].key + '=' + value;
        lines_[k] = kl;
        return;
    }
    // Append after the section's last non-blank line.
    int pos = sectionEnd(s);
    while (pos - 1 > s && lines_[pos - 1].text.trimmed().isEmpty()) --pos;
    lines_.insert(lines_.begin() + pos, kl);
}

void IniFile::removeKey(const QString& section, const QString& key) {
    const int k = findKey(findSection(section), key);
    if (k >= 0) lines_.erase(lines_.begin() + k);
}

void IniFile::removeSection(const QString& section) {
    const int s = findSection(section);
    if (s < 0) return;
    lines_.erase(lines_.begin() + s, lines_.begin() + sectionEnd(s));
}

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def,
                                const QString& file) {
    return IniFile(file).readString(section, key, def);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file, QString* error) {
    IniFile ini(file);
    ini.writeString(section, key, value);
    return ini.save(file, IniFile::Encoding::AsRead, error);
}

}  // namespace kv::ini
