#pragma once
// TYomi: the reading of what the input method converted in a watched text field.
//
// Qt does not pass on the input method's reading string, so the reading is taken from the
// pre-edit text instead: the last pre-edit that is kana only (before it was converted to
// kanji) is remembered, and when the input method commits, that kana becomes the reading, in
// half-width katakana. A commit without such a pre-edit (typed Latin text, a paste) gives no
// reading.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class TYomi : public QObject {
    Q_OBJECT
    Q_PROPERTY(QWidget* YomiControl READ YomiControl WRITE setYomiControl)
public:
    explicit TYomi(QObject* parent = nullptr);
    ~TYomi() override;

    QWidget* YomiControl() const { return control_; }
    // Watches `control` (nullptr stops watching). A destroyed control is forgotten.
    void setYomiControl(QWidget* control);

    // Kana (hiragana, katakana, half-width katakana, the long vowel mark) and nothing else.
    static bool isKanaOnly(const QString& text);
    // Hiragana and full-width katakana as half-width katakana; voiced kana become two
    // characters (ガ -> ｶﾞ). Other characters are kept.
    static QString toHalfWidthKatakana(const QString& text);

signals:
    void OnYomi(QObject* sender, const QString& reading);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> control_;
    QString lastKana_;
};
