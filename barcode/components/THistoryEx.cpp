/*
 * Keeps a newest-first list of texts capped at Max and mirrors it into an optional combo box and
 * list widget after each change. The list is loaded from and saved to numbered keys in the
 * component's own section of a settings file. LoadHistory feeds stored entries through Add, and
 * SaveHistory writes only keys whose value differs.
 */
#include "barcode/components/THistoryEx.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include "barcode/components/ProgramFolder.h"
#include "barcode/components/TIniGT.h"
#include "platform/ini/inifile.h"

namespace {
const QString kNil = QStringLiteral("NIL");
}

THistoryEx::THistoryEx(QObject* owner) : QObject(owner) {}

// An explicit path wins; otherwise the settings name derived from the program file is placed in
// the program's folder.
QString THistoryEx::IniPath() const {
    if (!iniPath_.isEmpty()) return iniPath_;
    return QDir(kd::ProgramFolder()).filePath(TIniGT::SettingsFileNameFor(kd::ProgramFileName()));
}

void THistoryEx::setHistory(const QStringList& v) {
    history_ = v;
    count_ = static_cast<int>(history_.size());
    updateControls();
}

// A repeated text moves to the front: with [a, b, c] and Max 3, Add(b) gives [b, a, c], and Add(d)
// then drops c to give [d, b, a]. The loop trims further when Max was lowered.
void THistoryEx::Add(const QString& text) {
    if (count_ < 0) count_ = 0;
    history_.removeAll(text);
    if (history_.size() >= max_ && !history_.isEmpty()) history_.removeLast();
    history_.prepend(text);
    while (history_.size() > max_ && max_ >= 1) history_.removeLast();
    count_ = static_cast<int>(history_.size());
    updateControls();
}

void THistoryEx::Clear() {
    history_.clear();
    count_ = 0;
    updateControls();
}

void THistoryEx::updateControls() {
    if (comboBox_) {
        // Signals are blocked while the combo is refilled, and the newest entry is selected.
        const QSignalBlocker block(comboBox_);
        comboBox_->clear();
        comboBox_->addItems(history_);
        comboBox_->setCurrentIndex(history_.isEmpty() ? -1 : 0);
    }
    if (listBox_) {
        listBox_->clear();
        listBox_->addItems(history_);
    }
}

void THistoryEx::LoadHistory() {
    const kv::ini::IniFile ini(IniPath());
    // Keys run from Max-1 down to 0 so that Add's prepend leaves key 0 first; NIL entries are
    // skipped.
    for (int n = max_ - 1; n >= 0; --n) {
        const QString v = ini.readString(objectName(), QString::number(n), kNil);
        if (v != kNil) Add(v);
    }
}

bool THistoryEx::SaveHistory(QString* error) {
    const QString path = IniPath();
    // The owner's write permission stands for the read-only attribute (root can write
    // regardless, so the bit itself is asked).
    if (QFileInfo::exists(path) && !(QFile::permissions(path) & QFileDevice::WriteOwner)) return false;
    kv::ini::IniFile ini(path);
    bool changed = false;
    for (int i = 0; i < history_.size(); ++i) {
        // An empty entry is stored as NIL, which LoadHistory skips, and line breaks are removed so
        // each entry stays on one line.
        const QString value = history_[i].isEmpty() ? kNil : TIniGT::OneLine(history_[i]);
        if (ini.value(objectName(), QString::number(i)) == value) continue;
        ini.writeString(objectName(), QString::number(i), value);
        changed = true;
    }
    // The same history is not written again (each write is a replaced, synced file). An entry
    // the file cannot take is left out, the others written.
    if (!changed) return true;
    std::vector<kv::ini::IniFileRefusal> refusals;
    if (!ini.saveKeepingRest(path, &refusals, error)) return false;
    if (refusals.empty()) return true;
    if (error) {
        QStringList told;
        for (const kv::ini::IniFileRefusal& r : refusals) told << r.reason;
        *error = told.join(QLatin1Char('\n')) + QStringLiteral("（ほかの履歴は保存しました）");
    }
    return false;
}
