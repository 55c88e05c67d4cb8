#pragma once
// INI files with the reading rules of the Windows profile functions: section and key names
// compare without regard to case, the first match wins, a value is the trimmed text after the
// first "=" (one pair of enclosing quotes removed), and a missing key gives the caller's default.
// Files are read whole (kv::file::ReadWhole, at most kMaxFileBytes) as CP932, UTF-8 or UTF-16 (by
// its byte-order mark or its NULs; CP932 and UTF-8 as kv::text::readText settles them), with lines
// ended by CRLF, LF or a CR alone, and written with CRLF in the encoding they were read in,
// replaced atomically: what is written reads back the same. CP932 (also for a new file) becomes
// UTF-8 with a byte-order mark once it holds a character CP932 cannot hold or its bytes would read
// as another text or two ways; UTF-8 without a mark gets one for the same reason. A file whose
// bytes are no text, one larger than the bound and one that is there but cannot be read (a folder,
// a device such as /dev/zero or a named pipe in its place) are refused whole, and never written
// over: reading them as empty or with replacement characters and saving would lose the user's
// settings for good.
#include <QString>
#include <QStringList>
#include "platform/file/readfile.h"
#include "platform/text/cp932.h"
#include <optional>
#include <vector>

namespace kv::ini {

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
    enum class Encoding {
        AsRead,       // the encoding the file was read in (CP932 for a new one)
        Cp932OrUtf8,  // CP932 whatever it was read in (UTF-16 stays UTF-16)
    };
    // Writes the document back to the path it was loaded from (or `path` when given), in the
    // encoding above. `error` gets the reason of a failure.
    bool save(const QString& path = {}, Encoding encoding = Encoding::AsRead, QString* error = nullptr) const;
    // The first character of `text` that the file cannot hold (a lone surrogate, which no
    // encoding holds), or the empty text.
    QString firstUnsaveable(const QString& text) const;
    const QString& path() const { return path_; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // GetPrivateProfileInt: the leading decimal digits (an optional sign first); otherwise def.
    int readInteger(const QString& section, const QString& key, int def) const;
    bool hasSection(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // Sets the first matching key, appending the key (and the section) when missing.
    void writeString(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);

private:
    struct Line {
        QString text;     // the line as read, written back unchanged unless it is set
        QString section;  // for a header line, its name
        QString key;      // for a key line, its name
        bool isSection = false;
        bool isKey = false;
    };
    int findSection(const QString& section) const;
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;

    QString path_;
    std::vector<Line> lines_;
    int refusedLine_ = 0;
    QString unreadable_;  // why a file that is there could not be read
    kv::text::TextEncoding encoding_ = kv::text::TextEncoding::Cp932;
    kv::text::Utf16Order utf16_ = kv::text::Utf16Order::None;
    bool utf16Mark_ = false;
};

// One-call forms, as the profile functions are used: each opens and reads the file. A file
// refused for its bytes reads as the default and is not written (the write gives false).
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def,
                                const QString& file);
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file, QString* error = nullptr);

}  // namespace kv::ini
