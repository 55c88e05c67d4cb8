/*
 * Reads and writes typed values (strings, integers, booleans, hex numbers, fenced strings, fonts
 * and window placements) in one settings file, whose path setFileName resolves from a name and a
 * default folder. Outside a batch each call goes straight to the file through the profile-string
 * functions. Between BeginUpdate and the matching EndUpdate, reads and writes use one held
 * in-memory file, which the outermost EndUpdate saves once, and only if a write changed a value.
 * Fonts and placements are spread over several prefixed keys built on the integer, string and hex
 * calls.
 */
#include "barcode/components/TIniGT.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include "barcode/components/ProgramFolder.h"
#include "platform/ini/inifile.h"

namespace {
// The half-width corner brackets, bytes 0xA2 and 0xA3 of CP932.
const QChar kOpenCorner(0xFF62);
const QChar kCloseCorner(0xFF63);
}  // namespace

// Red sits in the low byte, then green, then blue; 0x0000FF gives pure red.
QColor ColorFromWin(int value) {
    const unsigned v = static_cast<unsigned>(value);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

int ColorToWin(const QColor& c) {
    if (!c.isValid()) return 0x1FFFFFFF;  // the value that stands for "no colour"
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

TIniGT::TIniGT(QObject* owner) : QObject(owner) {}

TIniGT::~TIniGT() = default;

void TIniGT::BeginUpdate() {
    // Only the outermost call opens the file; nested calls just count.
    if (depth_++ > 0) return;
    held_ = std::make_unique<kv::ini::IniFile>(path_);
    changed_ = false;
}

bool TIniGT::EndUpdate() {
    // Inner calls only count down and report success, as does an EndUpdate with no batch open.
    if (depth_ > 0 && --depth_ > 0) return true;
    if (!held_) return true;
    lastWriteError_.clear();
    refusals_.clear();
    // An unchanged batch writes nothing; a failed save or refused entries leave their reasons in
    // lastWriteError_ and refusals_, and the held file is dropped either way.
    const bool ok = !changed_ || held_->saveKeepingRest(path_, &refusals_, &lastWriteError_);
    held_.reset();
    return ok;
}

QString TIniGT::FirstUnsaveable(const QString& text) const {
    return held_ ? held_->firstUnsaveable(text) : kv::ini::IniFile(path_).firstUnsaveable(text);
}

// Drops the last extension, adds .ini in lower case and capitalises a leading ASCII letter:
// app.exe becomes App.ini, while .cfg, whose only dot is first, becomes .cfg.ini.
QString TIniGT::SettingsFileNameFor(const QString& programFileName) {
    QString name = QFileInfo(programFileName).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0) name.truncate(dot);
    name = (name + QStringLiteral(".INI")).toLower();
    if (!name.isEmpty() && name[0] >= 'a' && name[0] <= 'z') name[0] = name[0].toUpper();
    return name;
}

QString TIniGT::WindowsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

void TIniGT::Loaded() {
    if (fileName_.isEmpty()) setFileName(SettingsFileNameFor(kd::ProgramFileName()));
}

void TIniGT::setDefaultDir(TIniGTDefaultDir v) {
    defaultDir_ = v;
    setFileName(fileName_);
}

// A name containing a slash is taken as a path as it stands; a bare name goes into the default
// folder, or stays relative for ddNone.
void TIniGT::setFileName(const QString& v) {
    fileName_ = v;
    if (v.contains('/')) {
        path_ = v;
    } else {
        switch (defaultDir_) {
        case ddApplication: path_ = QDir(kd::ProgramFolder()).filePath(v); break;
        case ddWindows: path_ = QDir(WindowsFolder()).filePath(v); break;
        case ddNone: path_ = v; break;
        }
    }
    if (!v.isEmpty()) makeWritable();
}

void TIniGT::makeWritable() const {
    QFileInfo fi(path_);
    // Only an existing regular file lacking the owner write bit is touched; owner and user write
    // bits are added together.
    if (fi.exists() && fi.isFile() && !(QFile::permissions(path_) & QFileDevice::WriteOwner)) {
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner |
                                         QFileDevice::WriteUser);
    }
}

QString TIniGT::ReadString(const QString& section, const QString& key, const QString& def) const {
    // A batch reads from the held file, so values written earlier in the batch are seen before
    // they are saved.
    if (held_) return held_->readString(section, key, def);
    return kv::ini::GetPrivateProfileString(section, key, def, path_);
}

QString TIniGT::OneLine(const QString& value) {
    QString v = value;
    v.removeIf([](QChar c) { return c == u'\r' || c == u'\n'; });
    return v;
}

bool TIniGT::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString line = OneLine(value);
    if (held_) {
        // Inside a batch a write marks the file changed only when the value differs, and always
        // reports success; failures show up at EndUpdate.
        if (held_->value(section, key) != line) {
            held_->writeString(section, key, line);
            changed_ = true;
        }
        return true;
    }
    lastWriteError_.clear();
    return kv::ini::WritePrivateProfileString(section, key, line, path_, &lastWriteError_);
}

int TIniGT::ReadInteger(const QString& section, const QString& key, int def) const {
    // The whole value must be a number, as the class library reads it; otherwise the default.
    bool ok = false;
    // Surrounding spaces are trimmed, then the whole text must parse in base 10: " 12 " gives 12,
    // "12px" gives the default.
    const int v = ReadString(section, key, QString()).trimmed().toInt(&ok, 10);
    return ok ? v : def;
}

bool TIniGT::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool TIniGT::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any non-zero integer reads as true, so 2 is true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniGT::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TIniGT::fence(const QString& v, TIniGTFence mode) const {
    switch (mode) {
    // fnParenthesis and fnVer11Mode both write half-width corner brackets.
    case fnDoubleQuote: return '"' + v + '"';
    case fnParenthesis:
    case fnVer11Mode: return kOpenCorner + v + kCloseCorner;
    case fnNone: break;
    }
    return v;
}

QString TIniGT::unfence(const QString& v, TIniGTFence mode) const {
    // A matching pair at both ends is stripped only where the mode allows it; fnVer11Mode accepts
    // quotes or corners, and a text shorter than two characters is returned as it is.
    if (v.size() < 2) return v;
    const QChar first = v.front(), last = v.back();
    const bool quotes = first == '"' && last == '"' && (mode == fnDoubleQuote || mode == fnVer11Mode);
    const bool corners = first == kOpenCorner && last == kCloseCorner &&
                         (mode == fnParenthesis || mode == fnVer11Mode);
    return quotes || corners ? v.mid(1, v.size() - 2) : v;
}

QString TIniGT::ReadFencedString(const QString& section, const QString& key,
                                 const QString& def) const {
    // The default is fenced before being passed down, so a missing key unfences back to the plain
    // default.
    const QString text = ReadString(section, key, fence(def, fence_));
    return unfence(text, fence_);
}

bool TIniGT::WriteFencedString(const QString& section, const QString& key, const QString& value) {
    return WriteString(section, key, fence(value, fence_));
}

QString TIniGT::HexText(int value) {
    // Always 0x and eight upper-case digits of the value taken as unsigned: 255 gives 0x000000FF,
    // -1 gives 0xFFFFFFFF.
    return QStringLiteral("0x") +
           QString::number(static_cast<quint32>(value), 16).toUpper().rightJustified(8, '0');
}

int TIniGT::ReadHex(const QString& section, const QString& key, int def) const {
    const QString text = ReadString(section, key, HexText(def));
    bool ok = false;
    // The first two characters are skipped unchecked and at most eight digits are parsed; a text
    // that does not parse throws EConvertError rather than returning the default.
    const quint32 v = text.mid(2, 8).toUInt(&ok, 16);
    if (!ok) throw EConvertError("'" + text.toStdString() + "' is not a valid hexadecimal number");
    return static_cast<int>(v);
}

bool TIniGT::WriteHex(const QString& section, const QString& key, int value) {
    return WriteString(section, key, HexText(value));
}

bool TIniGT::WriteFont(const QString& section, const QString& prefix, const QFont& font,
                       const QColor& colour) {
    int style = 0;
    if (font.bold()) style |= 1;
    if (font.italic()) style |= 2;
    if (font.underline()) style |= 4;
    if (font.strikeOut()) style |= 8;
    // Each result is ANDed after its call, so every key is written even after an earlier write
    // failed.
    bool ok = WriteString(section, prefix + ".Name", font.family());
    ok = WriteInteger(section, prefix + ".Size", qRound(font.pointSizeF())) && ok;
    ok = WriteInteger(section, prefix + ".Style", style) && ok;
    ok = WriteHex(section, prefix + ".Color", ColorToWin(colour)) && ok;
    return ok;
}

void TIniGT::ReadFont(const QString& section, const QString& prefix, QFont& font, QColor& colour) {
    QFont fresh = font;
    int oldStyle = 0;
    if (font.bold()) oldStyle |= 1;
    if (font.italic()) oldStyle |= 2;
    if (font.underline()) oldStyle |= 4;
    if (font.strikeOut()) oldStyle |= 8;
    const TIniGTFence saved = fence_;
    // The name is read with fnVer11Mode whatever fence_ is, so a quoted or cornered name is
    // unwrapped; fence_ is restored right after.
    fence_ = fnVer11Mode;
    const QString name = ReadFencedString(section, prefix + ".Name", font.family());
    fence_ = saved;
    const int size = ReadInteger(section, prefix + ".Size", qRound(font.pointSizeF()));
    const int style = ReadInteger(section, prefix + ".Style", oldStyle);
    // All values are read before the font is touched, so if ReadHex throws, font and colour stay
    // unchanged.
    const int col = ReadHex(section, prefix + ".Color", ColorToWin(colour));
    fresh.setFamily(name);
    // A size of zero or below keeps the current size.
    if (size > 0) fresh.setPointSize(size);
    fresh.setBold(style & 1);
    fresh.setItalic(style & 2);
    fresh.setUnderline(style & 4);
    fresh.setStrikeOut(style & 8);
    font = fresh;
    // A value that is no colour (negative, or above 0x00FFFFFF) leaves the colour as it was.
    if (col >= 0 && col <= 0xFFFFFF) colour = ColorFromWin(col);
}

bool TIniGT::WritePlacement(const QString& section, const QString& prefix, const QWidget* w) {
    // A valid normal geometry keeps the restored size of a maximized or minimized window; the
    // position comes from the frame's top-left corner.
    const QRect r = w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
    const QRect frame(w->frameGeometry().topLeft(), r.size());
    const int show = w->isMaximized() ? 3 : w->isMinimized() ? 2 : 1;
    return WritePlacement(section, prefix, show, frame.left(), frame.top(), frame.left() + frame.width(),
                          frame.top() + frame.height());
}

bool TIniGT::WritePlacement(const QString& section, const QString& prefix, int show, int x, int y,
                            int right, int bottom) {
    bool ok = WriteInteger(section, prefix + ".Flags", 0);
    ok = WriteInteger(section, prefix + ".Show", show) && ok;
    ok = WriteInteger(section, prefix + ".MaxX", -1) && ok;
    ok = WriteInteger(section, prefix + ".MaxY", -1) && ok;
    ok = WriteInteger(section, prefix + ".X", x) && ok;
    ok = WriteInteger(section, prefix + ".Y", y) && ok;
    // XSize and YSize hold the right and bottom edges, not sizes: a frame at (100, 50) of 400 by
    // 300 stores 500 and 350.
    ok = WriteInteger(section, prefix + ".XSize", right) && ok;
    ok = WriteInteger(section, prefix + ".YSize", bottom) && ok;
    return ok;
}

void TIniGT::ReadPlacement(const QString& section, const QString& prefix, QWidget* w) const {
    const QRect cur(w->frameGeometry().topLeft(), w->size());
    const int x = ReadInteger(section, prefix + ".X", cur.left());
    const int y = ReadInteger(section, prefix + ".Y", cur.top());
    const int right = ReadInteger(section, prefix + ".XSize", cur.left() + cur.width());
    const int bottom = ReadInteger(section, prefix + ".YSize", cur.top() + cur.height());
    ReadInteger(section, prefix + ".Flags", 0);
    ReadInteger(section, prefix + ".Show", 1);
    // A placement that cannot be applied (an empty or inverted rectangle) is ignored.
    if (right <= x || bottom <= y) return;
    w->move(x, y);
    // A fixed-size window is only moved; others get the edges back as a size, 500 - 100 = 400 wide
    // in the example above.
    if (w->minimumSize() != w->maximumSize()) w->resize(right - x, bottom - y);
}
