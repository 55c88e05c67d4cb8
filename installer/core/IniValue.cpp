#include "installer/core/IniValue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QFileInfo>

#include "installer/core/Errors.h"
#include "installer/core/Ops.h"
#include "platform/file/readfile.h"
#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"

namespace kv::setup {

// The settings files' own writer: the same rule for every program that writes an INI file.
std::optional<QByteArray> IniBytesWithValue(const QByteArray& data, const QString& section, const QString& key, const QString& value) {
    kv::ini::IniFile ini;
    ini.setBytes({}, data);
    if (ini.refused()) return std::nullopt;
    ini.writeString(section, key, value);
    return ini.bytes();
}

// Lines that are no text could be matched or placed only by guessing at them.
bool IniBytesWritable(const QByteArray& data) {
    QString text;
    int badLine = 0;
    return kv::text::decodeTextOrUtf16(data, text, badLine) && kv::text::utf16Order(data) == kv::text::Utf16Order::None;
}

int WriteIniValue(const OpsContext& c, const QString& section, const QString& key, const QString& value, const QString& file) {
    if (const int g = c.guard.check(file, Guard::Op::Write)) return g;
    const QString real = Guard::resolve(file, true);  // a link is written through, as the guard checked
    const QByteArray path = QFile::encodeName(real);
    QByteArray data;
    mode_t mode = 0644;
    struct stat st;
    if (stat(path.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return kAccessDenied;
        if (IsInUse(real)) return kSharingViolation;
        const kv::file::ReadResult read = kv::file::ReadWhole(real, kv::file::kIniLimit);
        if (!read.ok()) return kAccessDenied;
        data = read.bytes;
        mode = st.st_mode & 07777;
        if (!IniBytesWritable(data)) return kNotText;
    }
    const auto bytes = IniBytesWithValue(data, section, key, value);
    if (!bytes) return kInvalidData;
    return WriteNotedFile(c, real, *bytes, mode);
}

}  // namespace kv::setup
