#pragma once
// THistoryEx: the recently drawn code texts, newest first, shown in a drop-down list and kept
// in the settings file under the component's own section (keys "0" .. Max-1, "NIL" for none).
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QComboBox>
#include <QListWidget>

class THistoryEx : public QObject {
    Q_OBJECT
public:
    explicit THistoryEx(QObject* owner = nullptr);

    int Max() const { return max_; }
    void setMax(int v) { max_ = v; }
    // -1 until the first Add.
    int Count() const { return count_; }
    const QStringList& History() const { return history_; }
    void setHistory(const QStringList& v);
    void setComboBox(QComboBox* box) { comboBox_ = box; }
    QComboBox* ComboBox() const { return comboBox_; }
    void setListBox(QListWidget* box) { listBox_ = box; }
    // The settings file; by default the program's settings file beside the program.
    QString IniPath() const;
    void setIniPath(const QString& v) { iniPath_ = v; }

    void Add(const QString& text);
    // Empties the list and the bound controls (the main window's "delete history" command).
    void Clear();
    void LoadHistory();
    // Nothing is saved into a read-only file. False when the file could not be written
    // (`error` then gets why, unless the file is read-only), or when an entry the file cannot
    // take was left out and the others written (`error` names it).
    bool SaveHistory(QString* error = nullptr);

private:
    void updateControls();

    int max_ = 10;
    int count_ = -1;
    QStringList history_;
    QPointer<QComboBox> comboBox_;
    QPointer<QListWidget> listBox_;
    QString iniPath_;
};
