#pragma once
// The page sequence of the main window: title, install checker, licence, readme, main page,
// then the run. The next page follows the flow's own state, never the buttons' captions (a
// package may use the same word for installing and uninstalling).
#include <QString>

#include "installer/core/Session.h"

namespace kv::setup {

enum class Page { None, Title, Text, Main };

struct PageState {
    Page page = Page::None;
    QString eventCaption, endCaption;
    bool eventEnabled = false, endEnabled = false;
    QString frameCaption;     // fraReadme's caption
    QString text;             // txtReadme
    QString scrollBars = QStringLiteral("ssVertical");
    bool licence = false;     // the text page shows the licence agreement
    bool licenceBox = false;  // chkEULARead shown
    QString titleMessage;     // lblTitleMessage
    QString message;          // lblMessage of the main page
};

class PageFlow {
public:
    enum class Action { None, Install, Uninstall };
    explicit PageFlow(Session& session);

    // The first page after the start sequence (title page, or the main page to uninstall or
    // when the start is refused).
    void begin();
    // The start button; returns the run to start, if any. An installation starts only when the
    // chosen folder may be an installation folder; otherwise the main page says why and stays.
    Action next(const QString& chosenFolder = {});
    // The licence box ticked or cleared.
    void setLicenceRead(bool read);
    // True when leaving by the end button needs the question "…は終了していません。".
    bool endNeedsQuestion() const;
    void refuse(const QString& = {});  // only ending is possible from here

    const PageState& state() const { return state_; }
    bool refused() const { return refused_; }

private:
    bool runChecker();  // false: the checker refused
    void showMain();

    Session& s_;
    PageState state_;
    bool titlePending_ = true, eulaPending_ = true, readmePending_ = true, mainPending_ = true;
    bool refused_ = false;
};

}  // namespace kv::setup
