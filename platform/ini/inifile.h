#pragma once
// INI files with the reading rules of the Windows profile functions: section and key names
// compare without regard to case, the first match wins, a value is the trimmed text after the
// first "=" (one pair of enclosing quotes removed), and a missing key gives the caller's default.
// Files are read as CP932 or UTF-8 and written as CP932 with CRLF, replaced atomically. A file
// whose bytes are neither is refused whole, and never written over: reading it with replacement
// characters and saving it would lose the user's bytes for good.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kv::ini {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path) { load(path); }

    // Reads the file; a missing or unreadable file gives an empty document (returns false). So
    // does a file that holds bytes that are no text: refusedLine() then names the line (from 1) of
    // the first one (kv::text::RefusedFileText says so), and save() writes nothing while the
    // document is that refusal.
    bool load(const QString& path);
    int refusedLine() const { return refusedLine_; }
    // Takes the document from text already read from `path` (the path it is saved to).
    void setText(const QString& path, const QString& text);
    enum class Encoding {
        Cp932Lossy,   // characters without a CP932 form become '?'
        Cp932OrUtf8,  // CP932 when every character has a form, else UTF-8 with a BOM
    };
    // Writes the document back to the path it was loaded from (or `path` when given).
    bool save(const QString& path = {}, Encoding encoding = Encoding::Cp932Lossy) const;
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
};

// One-call forms, as the profile functions are used: each opens and reads the file. A file
// refused for its bytes reads as the default and is not written (the write gives false).
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def,
                                const QString& file);
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file);

}  // namespace kv::ini
