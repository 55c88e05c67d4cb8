#pragma once
// INI files with the reading rules of the Windows profile functions: section and key names
// compare without regard to case, the first match wins, a value is the trimmed text after the
// first "=" (one pair of enclosing quotes removed), and a missing key gives the caller's default.
// Files are read whole (kv::file::ReadWhole, at most kMaxFileBytes) as CP932, UTF-8 or UTF-16 (by
// its byte-order mark or its NULs; CP932 and UTF-8 as kv::text::readText takes them where no one
// can be asked), with lines ended by CRLF, LF or a CR alone, and replaced atomically when saved.
// A save changes only the lines of the keys set (and removed): every other line keeps its bytes
// and its line end, whichever encoding the reader took the file to be in (kv::text::FileLine).
// A new line is written in the file's encoding with its line end; one that encoding cannot hold,
// or whose bytes would make the file read as other text, or (in a file whose encoding was a
// guess between two valid readings) whose bytes are valid in one encoding only, is refused,
// naming the key. A file of ASCII alone or a new one takes CP932 with CRLF, or UTF-8 after a
// byte-order mark where CP932 cannot hold a value or would read as other text. A save that would
// make the file larger than the readers take is refused, the file left as it is. A file whose bytes are no text, one larger than
// the bound and one that is there but cannot be read (a folder, a device such as /dev/zero or a
// named pipe in its place) are refused whole, and never written over: reading them as empty or
// with replacement characters and saving would lose the user's settings for good.
#include <QString>
#include <QStringList>
#include "platform/file/readfile.h"
#include "platform/text/cp932.h"
#include "platform/text/textlines.h"
#include <deque>
#include <optional>
#include <vector>

namespace kv::ini {

// A value set that the file cannot take (IniFile, below): its section and key, and what a person
// is told (the key, the value and the reason).
struct IniFileRefusal {
    QString section;
    QString key;
    QString reason;
};

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path) { load(path); }

    static constexpr qint64 kMaxFileBytes = kv::file::kIniLimit;

    // Reads the file; a missing file gives an empty document (returns false). So does a refused
    // one: refused() is then true and refusalText() says why; for bytes that are no text
    // refusedLine() names the line (from 1) of the first one (kv::text::RefusedFileText says so).
    // save() writes nothing while the document is a refusal.
    bool load(const QString& path);
    int refusedLine() const { return refusedLine_; }
    bool refused() const { return refusedLine_ > 0 || !unreadable_.isEmpty(); }
    // What a person is told of the refusal (「エラーが発生しました。」, the file and the reason,
    // that it is left as it is); empty when the file was read.
    QString refusalText() const;
    // Takes the document from text already read from `path` (the path it is saved to).
    void setText(const QString& path, const QString& text);
    // Takes the document from the bytes of a file already read, refusing them as load() does.
    void setBytes(const QString& path, const QByteArray& bytes);
    enum class Encoding {
        AsRead,       // the lines not set as read, the others in the file's encoding (above)
        Cp932OrUtf8,  // every line anew, as for a new file (UTF-16 stays UTF-16)
    };
    // The bytes save() writes; nothing, with `error`, where it writes nothing.
    std::optional<QByteArray> bytes(Encoding encoding = Encoding::AsRead, QString* error = nullptr) const;
    // Writes the document back to the path it was loaded from (or `path` when given), in the
    // encoding above. `error` gets the reason of a failure, in Japanese.
    bool save(const QString& path = {}, Encoding encoding = Encoding::AsRead, QString* error = nullptr) const;
    using Refusal = IniFileRefusal;
    // The bytes save() writes (AsRead), except that each value set that the file cannot take is
    // left out, its line as read, and told in `refusals`; nothing, with `error`, for a failure that
    // stores nothing (a refused file, one that would pass the size limit).
    std::optional<QByteArray> bytesKeepingRest(std::vector<Refusal>* refusals, QString* error = nullptr) const;
    // Writes those bytes to `path` (or the path loaded from). False when nothing was written.
    bool saveKeepingRest(const QString& path, std::vector<Refusal>* refusals, QString* error = nullptr) const;
    // The first character of `text` that the file's encoding cannot hold (CP932's, or a lone
    // surrogate, which no encoding holds), or the empty text. A file of ASCII alone or a new one
    // holds any character.
    QString firstUnsaveable(const QString& text) const;
    const QString& path() const { return path_; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // GetPrivateProfileInt: the leading decimal digits (an optional sign first); otherwise def.
    int readInteger(const QString& section, const QString& key, int def) const;
    bool hasSection(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Sets the first matching key, appending the key (and the section) when missing. A key that
    // already reads as the value keeps its line as it is.
    void writeString(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);

private:
    struct Line {
        kv::text::FileLine file;  // the line as read, written back unchanged unless it is set
        QString section;  // for a header line, its name
        QString key;      // for a key line, its name
        bool isSection = false;
        bool isKey = false;
    };
    // A change made since the file was read, replayed on the lines as read when a value is left
    // out.
    struct Change {
        enum Kind { Write, RemoveKey, RemoveSection } kind;
        QString section, key, value;
    };
    void reset(const QString& path);  // an empty document of `path`
    void parse(Line& line) const;
    void setLines(std::vector<kv::text::FileLine> read);
    void readAgain();
    QString failureText(const kv::text::LineFailure& failure, const std::deque<Line>& lines) const;
    QString keyOfLine(size_t line, QString* section) const;
    int findSection(const QString& section) const;
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;

    QString path_;
    // A deque: a key added to a section near either end of a large file moves only the lines
    // between it and that end.
    std::deque<Line> lines_;
    // What the lines were read from, to read them again when a change is left out.
    QByteArray readBytes_;
    std::optional<QString> readText_;
    std::vector<Change> changes_;
    int refusedLine_ = 0;
    QString unreadable_;  // why a file that is there could not be read
    kv::text::FileForm form_;
};

// One-call forms, as the profile functions are used: each opens and reads the file. A file
// refused for its bytes reads as the default and is not written (the write gives false).
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def,
                                const QString& file);
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file, QString* error = nullptr);

}  // namespace kv::ini
