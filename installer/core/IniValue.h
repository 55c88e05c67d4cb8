#pragma once
// [IniFile] values written into a file that may be another program's. The value is set as the
// profile function sets it (first matching section and key, without regard to case; a missing
// key after its section's last line that is not blank, a missing section at the end), and only
// that line changes: the other lines keep their bytes, the file its encoding (CP932, or UTF-8
// with or without a byte-order mark) and its line ends, as kv::ini::IniFile writes every settings
// file. A file of ASCII alone and a new one are CP932 (a new one with CRLF), or UTF-8 after a
// byte-order mark once a value CP932 cannot hold is written. A file that holds bytes that are
// neither CP932 nor UTF-8 is not changed, nor one the value would make read as other text or, read
// by a guess between two readings, hold bytes of one encoding only.
#include <QByteArray>
#include <QString>
#include <optional>

namespace kv::setup {

struct OpsContext;

// Whether the writer may change a file of these bytes: text in CP932 or UTF-8, not UTF-16 (it
// keeps a file's bytes, and has no UTF-16 to write them in).
bool IniBytesWritable(const QByteArray& data);
// The file's bytes with the value set; nothing when the file cannot take the value (above).
std::optional<QByteArray> IniBytesWithValue(const QByteArray& data, const QString& section, const QString& key,
                                            const QString& value);
// Through the guard, replacing the file atomically with its mode kept. 0 or an error code
// (kNotText for a file that is no text).
int WriteIniValue(const OpsContext& c, const QString& section, const QString& key, const QString& value,
                  const QString& file);

}  // namespace kv::setup
