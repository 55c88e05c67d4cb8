#pragma once
// TURLLink: a label that opens a web address or a mail address when clicked, lights up while
// the mouse is over it and shows its target in a small hint window.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPointer>

class TURLLink : public QLabel {
    Q_OBJECT
public:
    enum TURLtype { tpURL, tpMAIL };
    Q_ENUM(TURLtype)

    explicit TURLLink(const QString& text, QWidget* parent = nullptr);
    ~TURLLink() override;

    TURLtype URLType() const { return urlType_; }
    void setURLType(TURLtype t) { urlType_ = t; }
    QString Link() const { return link_; }
    void setLink(const QString& l) { link_ = l; }
    QColor LinkColor() const { return linkColor_; }
    void setLinkColor(const QColor& c) { linkColor_ = c; }
    bool EnableShowHint() const { return enableShowHint_; }
    void setEnableShowHint(bool v) { enableShowHint_ = v; }
    QColor HintFormColor() const { return hintColor_; }
    void setHintFormColor(const QColor& c) { hintColor_ = c; }
    QFont HintFormFont() const { return hintFont_; }
    void setHintFormFont(const QFont& f) { hintFont_ = f; }
    int HintOffsetX() const { return hintOffsetX_; }
    void setHintOffsetX(int v) { hintOffsetX_ = v; }
    int HintOffsetY() const { return hintOffsetY_; }
    void setHintOffsetY(int v) { hintOffsetY_ = v; }

    // The address handed to the desktop: Link, or "mailto:" and Link for tpMAIL.
    QString Target() const;
    QColor FontColor() const;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void setFontColor(const QColor& c);
    void hideHint();

    TURLtype urlType_ = tpURL;
    QString link_ = QStringLiteral("http://");
    QColor linkColor_ = Qt::red;
    bool enableShowHint_ = true;
    QColor hintColor_;
    QFont hintFont_;
    int hintOffsetX_ = 15;
    int hintOffsetY_ = 15;
    QColor savedColor_;
    QPointer<QLabel> hint_;
};
