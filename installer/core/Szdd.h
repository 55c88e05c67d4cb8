#pragma once
// Files compressed in the SZDD format (the "_"-named files of Windows packages): a 14-byte
// header, then LZSS with a 4096-byte window that starts filled with blanks.
#include <QByteArray>
#include <QString>

namespace kv::setup {

struct SzddHeader {
    char missing = 0;      // the last character of the original name
    quint32 length = 0;    // length of the expanded data
};

bool IsSzdd(const QByteArray& data, SzddHeader* header = nullptr);
// Expands data; false when it is not SZDD or is cut short (the output length must match).
bool ExpandSzdd(const QByteArray& data, QByteArray& out);
// The original name: "PROG.EX_" with missing 'E' gives "PROG.EXE" (upper-cased).
QString SzddExpandedName(const QString& compressedName, char missing);

}  // namespace kv::setup
