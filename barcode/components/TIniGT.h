#pragma once
// TIniGT: the barcode maker's settings file. It finds the file (by default the program's name
// with ".ini", beside the program), makes a read-only file writable, and reads and writes
// values of several kinds: plain and fenced strings, integers, flags, hexadecimal numbers,
// fonts and the window placement. Every call opens the file afresh, as the profile functions
// do, so other writers of the same file (the input history) are never overwritten.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/ini/inifile.h"

class QWidget;

// A stored value that cannot be converted (ReadHex of a non-hexadecimal text).
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIniGT : public QObject {
    Q_OBJECT
public:
    enum TIniGTDefaultDir { ddApplication, ddWindows, ddNone };
    Q_ENUM(TIniGTDefaultDir)
    enum TIniGTFence { fnDoubleQuote, fnParenthesis, fnVer11Mode, fnNone };
    Q_ENUM(TIniGTFence)

    explicit TIniGT(QObject* owner = nullptr);
    ~TIniGT() override;

    // Between BeginUpdate and EndUpdate the file is read once, and written once at the end,
    // and only when a value changed (restoring or storing all settings is then one read or
    // one write, not one per key; an update within another is part of it: the outer one reads and
    // writes). EndUpdate is false when that write failed; a value the file
    // cannot take is left out (its stored value stays), the others written, and told by
    // Refusals().
    void BeginUpdate();
    bool EndUpdate();
    // The values the last EndUpdate left out: section, key and what a person is told.
    const std::vector<kv::ini::IniFileRefusal>& Refusals() const { return refusals_; }
    // Why the last write failed (a full disk, a folder in the file's place, a file refused when
    // it was read), for the person told; empty after a write that succeeded.
    QString LastWriteError() const { return lastWriteError_; }
    // The first character of `text` that the settings file cannot hold (as it will be written),
    // or the empty text.
    QString FirstUnsaveable(const QString& text) const;

    // Takes the final file name once its owner has been built: with an empty FileName, the
    // program's name by SettingsFileNameFor.
    void Loaded();

    TIniGTDefaultDir DefaultDir() const { return defaultDir_; }
    void setDefaultDir(TIniGTDefaultDir v);
    QString FileName() const { return fileName_; }
    void setFileName(const QString& v);
    TIniGTFence Fence() const { return fence_; }
    void setFence(TIniGTFence v) { fence_ = v; }
    // The path the values go to.
    QString Path() const { return path_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // The value is written as OneLine(value).
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    bool WriteBool(const QString& section, const QString& key, bool value);
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool WriteInteger(const QString& section, const QString& key, int value);
    QString ReadFencedString(const QString& section, const QString& key, const QString& def) const;
    bool WriteFencedString(const QString& section, const QString& key, const QString& value);
    // Throws EConvertError when characters 3 to 10 of the stored text are not hexadecimal.
    int ReadHex(const QString& section, const QString& key, int def) const;
    bool WriteHex(const QString& section, const QString& key, int value);
    // Name, size (points), style bits (bold 1, italic 2, underline 4, strike-out 8) and colour
    // (Windows 0x00BBGGRR). ReadFont may throw EConvertError (from the colour); the font and
    // colour are then left as they were. A colour outside 0 to 0x00FFFFFF leaves the colour.
    void ReadFont(const QString& section, const QString& prefix, QFont& font, QColor& colour);
    bool WriteFont(const QString& section, const QString& prefix, const QFont& font,
                   const QColor& colour);
    // The eight placement keys; .XSize and .YSize hold the right and bottom edges.
    void ReadPlacement(const QString& section, const QString& prefix, QWidget* window) const;
    bool WritePlacement(const QString& section, const QString& prefix, const QWidget* window);
    // The same from the values themselves (a window that was never built).
    bool WritePlacement(const QString& section, const QString& prefix, int show, int x, int y,
                        int right, int bottom);

    // "Kodrixcd" or "KODRIXCD.EXE" -> "Kodrixcd.ini".
    static QString SettingsFileNameFor(const QString& programFileName);
    static QString HexText(int value);
    // A value as it may stand in the file: without CR and LF, which would end its line there
    // and let the rest read as sections and keys of their own.
    static QString OneLine(const QString& value);

    // The folder that stands for the Windows folder (ddWindows).
    static QString WindowsFolder();

private:
    QString fence(const QString& v, TIniGTFence mode) const;
    QString unfence(const QString& v, TIniGTFence mode) const;
    void makeWritable() const;

    TIniGTDefaultDir defaultDir_ = ddApplication;
    QString fileName_;
    TIniGTFence fence_ = fnNone;
    QString path_;
    std::unique_ptr<kv::ini::IniFile> held_;
    bool changed_ = false;
    int depth_ = 0;
    QString lastWriteError_;
    std::vector<kv::ini::IniFileRefusal> refusals_;
};

// Windows colour values (0x00BBGGRR) and QColor.
QColor ColorFromWin(int value);
int ColorToWin(const QColor& colour);
