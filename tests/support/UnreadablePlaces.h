#pragma once
// What may stand in a file's place that no program reads whole, each with the reason the
// programs give: a link to a device that never ends, a named pipe, a folder and, when asked, a
// file over a limit (sparse: it costs no disk).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace testsupport {

struct UnreadablePlace {
    const char* what;
    std::function<bool(const QString&)> make;  // puts it at the path
    QString reason;
};

// The three kinds, and with `size` > 0 a file of that many bytes refused as larger than
// `limitText` ("8 MiB").
inline std::vector<UnreadablePlace> UnreadablePlaces(qint64 size = 0, const QString& limitText = {}) {
    std::vector<UnreadablePlace> places{
        {"a link to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); },
         QString::fromUtf8("ファイルではなくデバイスです")},
        {"a named pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         QString::fromUtf8("ファイルではなく名前付きパイプです")},
        {"a folder", [](const QString& p) { return QDir().mkdir(p); }, QString::fromUtf8("ファイルの代わりにフォルダがあります")},
    };
    if (size > 0) {
        QString grouped = QString::number(size);
        for (qsizetype i = grouped.size() - 3; i > 0; i -= 3) grouped.insert(i, QLatin1Char(','));
        places.push_back({"a file over the limit",
                          [size](const QString& p) {
                              QFile f(p);
                              return f.open(QIODevice::WriteOnly) && f.resize(size);
                          },
                          QString::fromUtf8("ファイルが大きすぎます（%1 バイト。読み込めるのは %2 までです）").arg(grouped, limitText)});
    }
    return places;
}

// Takes away what UnreadablePlaces put at the path.
inline void RemovePlace(const QString& path) {
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir().rmdir(path);
    else QFile::remove(path);
}

}  // namespace testsupport
