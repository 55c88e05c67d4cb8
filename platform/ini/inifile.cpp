/*
 * Keeps a profile as a sequence of lines, each holding its text and line end from the text layer
 * plus the section or key parsed from it. load and setBytes decode through ReadLines and note the
 * file's form, setText takes text as it is, and reads look up sections and keys case-insensitively
 * in those lines. Each edit changes the lines at once and is also recorded in changes_, so
 * bytesKeepingRest can rebuild the file from what was read, replaying only the edits that can
 * still be written in the file's form. save and saveKeepingRest hand the bytes to WriteWhole.
 */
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
    // Trims, then removes one pair of matching quotes: a value of "a b" in quotes gives a b, while
    // a lone quote stays as it is.
    v = v.trimmed();
    if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) ||
                          (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

}  // namespace

// Clears every trace of an earlier source, so no refusal, form or change carries over to the next
// one.
void IniFile::reset(const QString& path) {
    path_ = path;
    lines_.clear();
    readBytes_.clear();
    readText_.reset();
    changes_.clear();
    refusedLine_ = 0;
    unreadable_.clear();
    form_ = {};
}

bool IniFile::load(const QString& path) {
    reset(path);
    const kv::file::ReadResult file = kv::file::ReadWhole(path, kMaxFileBytes);
    // A missing file leaves no reason, so it is not refused; an unreadable one keeps ReadWhole's
    // reason for refusalText.
    if (file.missing()) return false;
    if (!file.ok()) {
        unreadable_ = file.reason;
        return false;
    }
    setBytes(path, file.bytes);
    return !refused();
}

void IniFile::setBytes(const QString& path, const QByteArray& bytes) {
    reset(path);
    std::vector<kv::text::FileLine> read;
    int badLine = 0;
    if (!kv::text::ReadLines(bytes, read, form_, badLine)) {
        // A file that cannot be decoded keeps no lines; badLine names where decoding failed.
        refusedLine_ = badLine;
        form_ = {};
        return;
    }
    setLines(std::move(read));
    // Kept so readAgain can rebuild the lines as read.
    readBytes_ = bytes;
}

void IniFile::readAgain() {
    std::vector<kv::text::FileLine> read;
    if (readText_) {
        read = kv::text::LinesOf(*readText_);
    } else if (!readBytes_.isEmpty()) {
        kv::text::FileForm form;
        int badLine = 0;
        kv::text::ReadLines(readBytes_, read, form, badLine);
    }
    // setLines clears changes_, so they are moved out and put back: the lines return to what was
    // read while the record of edits stays.
    const std::vector<Change> changes = std::move(changes_);
    setLines(std::move(read));
    changes_ = changes;
}

void IniFile::setLines(std::vector<kv::text::FileLine> read) {
    lines_.clear();
    for (kv::text::FileLine& l : read) {
        Line line;
        line.file = std::move(l);
        parse(line);
        lines_.push_back(std::move(line));
    }
    // The lines now match their source, so no edit is pending.
    changes_.clear();
}

QString IniFile::refusalText() const {
    // A decoding refusal is reported before an unreadable file.
    if (refusedLine_ > 0) return kv::text::RefusedFileText(path_, refusedLine_);
    if (unreadable_.isEmpty()) return {};
    return kv::file::UnreadableFileText(path_, unreadable_);
}

void IniFile::parse(Line& line) const {
    const QString t = line.file.text.trimmed();
    line.isSection = line.isKey = false;
    line.section.clear();
    line.key.clear();
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        line.isSection = true;
        // Example: "[ a ] ; x" gives a; a header with no ']' takes the rest of the line.
        line.section = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
    } else if (!t.startsWith(';') && t.contains('=')) {
        line.isKey = true;
        line.key = t.left(t.indexOf('=')).trimmed();
    }
}

void IniFile::setText(const QString& path, const QString& text) {
    reset(path);
    setLines(kv::text::LinesOf(text));
    readText_ = text;
}

QString IniFile::keyOfLine(size_t line, QString* section) const {
    // Starts at the line itself, so a header gives its own section, and walks back until a header
    // is found; section must come in empty or the walk stops at once.
    for (size_t i = line + 1; i-- > 0 && section->isEmpty();)
        if (lines_[i].isSection) *section = lines_[i].section;
    return lines_[line].isKey ? lines_[line].key : QString();
}

QString IniFile::failureText(const kv::text::LineFailure& failure, const std::deque<Line>& lines) const {
    // The key (and its section) the line sets, or the line itself.
    QString what;
    // Only a line not kept as read, one an edit made, is named by its key or its text.
    if (failure.line >= 0 && size_t(failure.line) < lines.size() && !lines[size_t(failure.line)].file.kept) {
        const Line& l = lines[size_t(failure.line)];
        if (l.isKey) {
            QString section;
            keyOfLine(size_t(failure.line), &section);
            const QString& t = l.file.text;
            what = QString::fromUtf8("[%1] %2 の値「%3」").arg(section, l.key, unquote(t.mid(t.indexOf('=') + 1)));
        } else {
            what = QString::fromUtf8("行「%1」").arg(l.file.text);
        }
    } else if (failure.why != kv::text::LineFailure::TooLarge) {
        // A failure outside the edited lines is put down to the file's form.
        return QString::fromUtf8("書き込むとファイルがほかの文字として読まれてしまいます。");
    }
    return kv::text::FailureReason(failure, form_, what, kMaxFileBytes);
}

std::optional<QByteArray> IniFile::bytesKeepingRest(std::vector<Refusal>* refusals, QString* error) const {
    if (refused()) {
        if (error) *error = refusalText();
        return std::nullopt;
    }
    const QString kept = QString::fromUtf8("ファイル「%1」は書き換えていません。").arg(QDir::toNativeSeparators(path_));
    std::optional<IniFile> again;  // made only once a change is left out
    // One flag per change, set once the change is left out and never cleared; each pass sets at
    // least one more, so the loop ends after at most one pass per change.
    std::vector<bool> left(changes_.size(), false);
    for (;;) {
        const IniFile& doc = again ? *again : *this;
        std::vector<kv::text::FileLine> lines;
        lines.reserve(doc.lines_.size());
        for (const Line& l : doc.lines_) lines.push_back(l.file);
        kv::text::LineFailure failure;
        if (std::optional<QByteArray> bytes = kv::text::WriteLines(lines, form_, &failure, kMaxFileBytes)) return bytes;
        // The changes that made the line: those of its key, or of every key of a section header
        // added for them.
        QString section, key;
        bool any = false;
        // A failing line kept as read has no change behind it, so nothing can be left out for it.
        if (failure.line >= 0 && size_t(failure.line) < doc.lines_.size() && !doc.lines_[size_t(failure.line)].file.kept) {
            key = doc.keyOfLine(size_t(failure.line), &section);
            const bool header = doc.lines_[size_t(failure.line)].isSection;
            for (size_t i = 0; i < changes_.size(); ++i) {
                const Change& c = changes_[i];
                // Only writes can be left out; a header line matches every write of its section, a
                // key line only the writes of its key.
                if (left[i] || c.kind != Change::Write || c.section.compare(section, Qt::CaseInsensitive) != 0 ||
                    (!header && c.key.compare(key, Qt::CaseInsensitive) != 0))
                    continue;
                left[i] = any = true;
            }
        }
        // Example: a CP932 file with [A] x set to a character CP932 cannot hold and y=1: the first
        // pass fails on x's line, x's write is left out, and the second pass writes y alone.
        if (!any) {
            if (error) *error = doc.failureText(failure, doc.lines_) + kept;
            return std::nullopt;
        }
        if (refusals) refusals->push_back({section, key, doc.failureText(failure, doc.lines_)});
        // The other changes again, on the lines as read.
        if (!again) again.emplace(*this);
        // The copy goes back to the lines as read, and the remaining changes are applied again,
        // each recorded anew.
        again->readAgain();
        again->changes_.clear();
        for (size_t i = 0; i < changes_.size(); ++i) {
            if (left[i]) continue;
            const Change& c = changes_[i];
            switch (c.kind) {
            case Change::Write: again->writeString(c.section, c.key, c.value); break;
            case Change::RemoveKey: again->removeKey(c.section, c.key); break;
            case Change::RemoveSection: again->removeSection(c.section); break;
            }
        }
    }
}

bool IniFile::saveKeepingRest(const QString& path, std::vector<Refusal>* refusals, QString* error) const {
    const std::optional<QByteArray> bytes = bytesKeepingRest(refusals, error);
    // An empty path writes back to the name the file was read from.
    return bytes && kv::file::WriteWhole(path.isEmpty() ? path_ : path, *bytes, error);
}

std::optional<QByteArray> IniFile::bytes(Encoding encoding, QString* error) const {
    if (refused()) {
        if (error) *error = refusalText();
        return std::nullopt;
    }
    std::vector<kv::text::FileLine> lines;
    lines.reserve(lines_.size());
    kv::text::FileForm form = form_;
    for (const Line& l : lines_) lines.push_back(l.file);
    if (encoding == Encoding::Cp932OrUtf8) {
        // Written anew, as a file of the programs' own.
        if (form.kind != kv::text::FileForm::Utf16) form = {};
        for (kv::text::FileLine& l : lines) {
            l.kept = false;
            l.end.reset();
        }
    }
    kv::text::LineFailure failure;
    std::optional<QByteArray> out = kv::text::WriteLines(lines, form, &failure, kMaxFileBytes);
    // The reason names the failing edit and adds that the file was not rewritten.
    if (!out && error)
        *error = failureText(failure, lines_) +
                 QString::fromUtf8("ファイル「%1」は書き換えていません。").arg(QDir::toNativeSeparators(path_));
    return out;
}

bool IniFile::save(const QString& path, Encoding encoding, QString* error) const {
    const std::optional<QByteArray> out = bytes(encoding, error);
    return out && kv::file::WriteWhole(path.isEmpty() ? path_ : path, *out, error);
}

QString IniFile::firstUnsaveable(const QString& text) const { return kv::text::FirstUnholdable(form_, text); }

int IniFile::findSection(const QString& section) const {
    // The first header matching case-insensitively wins; lines before any header belong to no
    // section and are not found.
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
    const QString& t = lines_[k].file.text;
    // The value is what follows the first '=', trimmed and unquoted.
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
    // One optional sign, then ASCII digits only; any other digit, such as a full-width one, ends
    // the number.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    const qsizetype start = i;
    long long n = 0;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        n = n * 10 + (s[i].unicode() - '0');
        // Clamped while read, so the sum cannot overflow: 99999999999 gives 2147483647, and with
        // '-' -2147483647.
        if (n > 0x7fffffffLL) n = 0x7fffffffLL;
        ++i;
    }
    // Reading stops at the first non-digit, so 12abc gives 12.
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
    // Recorded before anything else, also when the value turns out unchanged.
    changes_.push_back({Change::Write, section, key, value});
    int s = findSection(section);
    if (s < 0) {
        Line h;
        h.isSection = true;
        h.section = section;
        h.file.text = '[' + section + ']';
        // A missing section is added as a header at the end of the file.
        lines_.push_back(h);
        s = static_cast<int>(lines_.size()) - 1;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        // Compared after unquoting, so writing 1 over x="1" leaves the line as it is.
        if (this->value(section, key) == value) return;
        // The key keeps its spelling, the line its line end.
        Line& l = lines_[size_t(k)];
        l.file.text = l.key + '=' + value;
        l.file.kept = false;
        return;
    }
    Line kl;
    kl.isKey = true;
    kl.key = key;
    kl.file.text = key + '=' + value;
    // Append after the section's last non-blank line.
    int pos = sectionEnd(s);
    while (pos - 1 > s && lines_[pos - 1].file.text.trimmed().isEmpty()) --pos;
    lines_.insert(lines_.begin() + pos, kl);
}

void IniFile::removeKey(const QString& section, const QString& key) {
    changes_.push_back({Change::RemoveKey, section, key, {}});
    const int k = findKey(findSection(section), key);
    // Only the first matching key of the first matching section is removed.
    if (k >= 0) lines_.erase(lines_.begin() + k);
}

void IniFile::removeSection(const QString& section) {
    changes_.push_back({Change::RemoveSection, section, {}, {}});
    const int s = findSection(section);
    if (s < 0) return;
    // Removes the header and every line up to the next header.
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
    // AsRead keeps the file's form, so an existing file keeps its encoding and line ends.
    return ini.save(file, IniFile::Encoding::AsRead, error);
}

}  // namespace kv::ini
