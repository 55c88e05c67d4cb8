#pragma once
// The barcode maker's option lines (its command line and a second start's hand-over): each
// line is an option that sets one control of the main window, or the code text to draw.
// Parsing is plain and separate from the window so that the whole table can be tested.
#include <QString>
#include <QStringList>

namespace kd::app {

// The longest text a text field of the window holds.
constexpr int kFieldMaxLength = 32767;

struct OptionAction {
    enum Kind {
        Skip,             // empty line, or a number option whose number is not readable
        Minimise,         // /S
        TrayClose,        // /ST
        Save,             // /SAVE:name (text = the name, letter case kept)
        CodeType,         // value = a symbology's number (kd::kSymbologies)
        Thin,             // value = ThinWd index 0..2
        CheckDigit,       // value = 1 tick, 0 untick
        CodeChar,         // AddCodeChar
        BoxDraw,          // BoxDraw
        StartChar,        // text = start character ("" when none)
        StopChar,         // text = stop character
        BarHeight,        // value
        LeftMargin,       // value
        TopMargin,        // value
        Comment,          // text = the comment (upper case); ticks Comnt
        CommentPos,       // value 0 above, 1 below
        CommentAlign,     // value 0 left, 1 centre, 2 right
        CopyKind,         // value 0 bitmap, 1 enhanced metafile, 2 metafile picture
        QRVersion,        // value
        QRLevel,          // value (outside 0..3 leaves the list without a selection)
        TrayOff,          // /VOFF
        TrayOn,           // /VON
        Exit,             // /EXIT
        AutomationSwitch, // the switch the service activation starts us with; never a code
        CodeText,         // text = the line as given
    };
    Kind kind = Skip;
    int value = 0;
    QString text;
};

// Upper-casing of option lines: ASCII letters only; every other character is left as it is
// (full-width letters stay as typed, as the ANSI upper-casing of CP932 text leaves them).
QString AsciiUpper(const QString& s);

// The whole rest of a line from a 1-based position as a decimal number with an optional
// sign; false when it is not one.
bool NumberFrom(const QString& line, int position, int& value);

// The action of one option line.
OptionAction ParseOptionLine(const QString& line);

// Why an option list is refused whole ("" when it is not): a code or comment longer than its
// text field holds would be drawn, stored and reported cut; a comment the settings file (CP932)
// cannot keep would be stored changed; a /SAVE: name that names no file (SaveNameRefusal).
QString OptionListRefusal(const QStringList& lines);
// Why a /SAVE: name is refused before anything is drawn ("" when it is not): an empty one, and
// one holding a byte of the command line that is no UTF-8 (read as U+FFFD).
QString SaveNameRefusal(const QString& name);
// Why the comment cannot be stored as it is: a line break, or `unsaveable`, a character the
// settings file cannot hold ("" for none). "" when it can.
QString CommentStoreRefusal(const QString& comment, const QString& unsaveable);
// Why a code (or a comment) of `length` characters is refused, with its real length; "" when
// its text field holds it.
QString FieldLengthRefusal(bool comment, qsizetype length);

// The lines with each /SAVE: name that is not absolute made so against `folder` (the
// caller's working folder): a second start hands the running instance names that mean what
// they meant where it was started.
QStringList WithAbsoluteSaveNames(const QStringList& lines, const QString& folder);

// How the program was started, by its start switches ("/" or "-" and the word, any case,
// anywhere on the command line): the first match of AUTOMATION or EMBEDDING, REGSERVER,
// UNREGSERVER, in that order.
enum class StartMode { StandAlone, Automation, RegServer, UnregServer };
StartMode DetectStartMode(const QStringList& arguments);
// The line is one of the automation start switches (/AUTOMATION, -EMBEDDING, ...).
bool IsAutomationSwitch(const QString& line);

// The hand-over text of a second start's arguments (each preceded by CR LF, the first CR
// dropped) and the lines the receiver takes from it (split at CR LF, lone LF and lone CR).
QString HandOverText(const QStringList& arguments);
QStringList HandOverLines(const QString& text);

}  // namespace kd::app
