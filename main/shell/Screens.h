#pragma once
// The screens the toolbar opens, by button number. Each area registers its screen once before the
// main window starts (from main.cpp); a button with no registered screen opens nothing.
//
// How FormParent uses a registration:
// - the factory is called when the button opens the screen and no instance is open (one instance
//   at a time); it builds the screen and runs its start-up. A start-up failure is thrown from the
//   factory; the main window reports it and keeps running.
// - the widget returned is placed in an MDI child window of the main window and shown without
//   blocking. The child window takes the widget's window title; a widget whose windowFlags()
//   include Qt::FramelessWindowHint gets a child window without title bar or close box; one with
//   Qt::CustomizeWindowHint gets the title-bar buttons its hints name. The child window takes the
//   widget's size when it was resized, else its size hint.
// - unloading the screen closes it (its closeEvent runs) and deletes it with its child window.
//   A screen may unload itself by closing its child window: FormParent::UnloadScreen(this).
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kp {

using ScreenFactory = std::function<QWidget*()>;

// Registers (or replaces) the screen of a toolbar button. className is the screen's class name,
// also set as the widget's objectName when the factory left it empty.
void RegisterScreen(int button, const QString& className, ScreenFactory factory);
// Forgets a registration (tests); the button opens nothing again.
void UnregisterScreen(int button);
// The registered factory, or an empty function when none is registered.
ScreenFactory ScreenFactoryFor(int button);
// The class name of the screen a button opens, as its area registered it ("FormInOut" for 6,
// ...); empty for buttons that open no screen (1, 2, 3, 5, 10, 16, 17) and before registration.
QString ScreenClassName(int button);

// While a screen's work must not be interrupted (the station reading cards), the toolbar refuses
// clicks and the main window refuses to close. An area that has such work tells the shell how to
// ask; with none set, nothing is ever busy.
void SetBusyCheck(std::function<bool()> busy);
bool ScreensBusy();

// Work an area does once at the program's start, when the database is open (the presence list
// logs the mails a killed mass exit left unsent). A failure goes to the daily log.
void AddStartTask(std::function<void()> task);
void RunStartTasks();

}  // namespace kp
