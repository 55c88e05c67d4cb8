#pragma once
// The main window: a multiple-document frame that holds every other screen as a child window.
#include <QMainWindow>

class QMdiArea;

namespace kp {

class FormParent : public QMainWindow {
    Q_OBJECT
public:
    explicit FormParent(QWidget* parent = nullptr);
    // The start-up: texts, title, site settings. Throws on failure; Main ends the program then.
    void MDIForm_Load();
    QMdiArea* mdiArea() const { return mdi_; }

private:
    QMdiArea* mdi_;
};

}  // namespace kp
