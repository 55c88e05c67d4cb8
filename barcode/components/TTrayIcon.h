#pragma once
// TTrayIcon: one icon in the desktop's notification area. Every icon of the program gets an
// identifier 1..999, one more than the last registered icon's. Showing follows Visible, and
// an icon without an image is never shown. Where the desktop has no notification area the
// icon simply does not count as shown (Shown() stays false): the owner then keeps its window
// reachable some other way.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <stdexcept>

#include <QMenu>
class QSystemTrayIcon;

class ETrayIconError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    // Throws ETrayIconError ("タスクトレイにアイコンを登録できません。") past identifier 999.
    explicit TTrayIcon(QObject* owner = nullptr);
    ~TTrayIcon() override;

    int Id() const { return id_; }
    QIcon Icon() const { return icon_; }
    void setIcon(const QIcon& icon);
    QString TipHelp() const { return tip_; }
    void setTipHelp(const QString& tip);
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    bool AutoPopup() const { return autoPopup_; }
    void setAutoPopup(bool v) { autoPopup_ = v; }
    void setLBPopupMenu(QMenu* m) { lbMenu_ = m; }
    void setRBPopupMenu(QMenu* m);
    // The icon is in the notification area now.
    bool Shown() const { return shown_; }
    // The desktop offers a notification area.
    static bool Available();
    // Identifiers of the live icons, in creation order (for tests).
    static QList<int> RegisteredIds();

    std::function<void(QObject*)> OnDblClick;

    static const char* const kError;

private:
    void add();
    void modify();
    void remove();
    void activated(int reason);

    int id_ = 0;
    QIcon icon_;
    QString tip_ = QStringLiteral("TipHelp");
    bool visible_ = false;
    bool autoPopup_ = true;
    bool shown_ = false;
    QPointer<QMenu> lbMenu_;
    QPointer<QMenu> rbMenu_;
    QSystemTrayIcon* sys_ = nullptr;
};
