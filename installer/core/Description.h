#pragma once
// Reading the installation description SETUP.INI and the records written from it.
#include <QString>
#include <QStringList>
#include <optional>

#include "installer/core/Folders.h"
#include "installer/core/Registry.h"
#include "platform/ini/inifile.h"

namespace kv::setup {

// Values of key base + 1, 2, … up to the first missing or empty one.
QStringList NumberedValues(const kv::ini::IniFile& ini, const QString& section, const QString& keyBase);

// A [CopyFile] entry after expansion.
struct CopyEntry {
    bool diskChange = false;  // "(Dch)" in front: ask for the next disk first
    QString options;          // the option text as written ("/S/R"), without ","
    QString target;           // the file to write; for a compressed source its folder + "AUTO.EXT"
    QString source;           // package folder + the file name before "|"
    bool compressed = false;  // the source's name ends in "_"
};
CopyEntry ParseCopyEntry(const QString& expanded, const QString& packageFolder);

// The data of a [Registry] Value{n}; nothing for an empty value (key only) or for "(Bin)" that is
// not a number.
std::optional<RegValue> ParseRegistryValue(const QString& raw, const Folders& folders, bool* keyOnly);

// A [Relate] pair made ready to write.
struct Relation {
    QString extension, description, verb, program, command, icon;
};
Relation ParseRelation(const QString& name, const QString& file, const Folders& folders);

// A record ends with the lines the installation writes last ("[EndOfRecord]", then "Whole=1",
// each with its line end): one without them was cut short, and the uninstallation would take
// what is left for all it made. Its first section says so ("RecordEnd=EndOfRecord" in
// [Information]). A record of an earlier installer (without that key) ends with its own last
// line, "ID=…" of [ProgramID], and is taken as whole only when it does.
inline constexpr const char* kRecordEndSection = "EndOfRecord";
inline constexpr const char* kRecordEndKey = "Whole";
inline constexpr const char* kRecordFormatKey = "RecordEnd";
bool RecordIsWhole(const QByteArray& bytes);
// Why a record is refused: cut short, in the words of the message that names it.
QString RecordCutText();

// The first slot n of key base + n whose first field is empty or equals item's first field.
int FindSlot(const kv::ini::IniFile& ini, const QString& item, const QString& section, const QString& keyBase);

}  // namespace kv::setup
