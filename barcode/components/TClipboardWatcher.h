#pragma once
// TClipboardWatcher: raises OnChange whenever the clipboard's contents change. It listens
// exactly while it is Enabled and has a handler.
#include <QMetaObject>
#include <QObject>
#include <functional>

class TClipboardWatcher : public QObject {
    Q_OBJECT
public:
    explicit TClipboardWatcher(QObject* owner = nullptr);
    ~TClipboardWatcher() override;

    bool Enabled() const { return enabled_; }
    void setEnabled(bool v);
    void setOnChange(std::function<void(QObject*)> handler);
    bool HasOnChange() const { return bool(onChange_); }
    // Listening to the clipboard now.
    bool InChain() const { return bool(connection_); }

private:
    void update();
    void changed();

    bool enabled_ = true;
    std::function<void(QObject*)> onChange_;
    QMetaObject::Connection connection_;
};
