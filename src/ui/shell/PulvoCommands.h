#pragma once

#include <QKeySequence>
#include <QObject>

class AppModel;
class QAction;
class QMenuBar;

// The main window's menus: a File menu whose only command is Quit (there is
// no New item: the application has one main window), and the Help menu with
// the help window, the online guide, the update check and the support mail.
// The update check answers in the banner when a version is offered and with
// an alert otherwise; the main window shows that alert, as it shows all of them.
// Titles and entries carry mnemonics (Alt+F, then Q), none shared within one
// menu in either language. Quit's shortcut works in every window of the
// application: the help window, a sheet over the main window, the preview.
class PulvoCommands final : public QObject {
    Q_OBJECT
public:
    PulvoCommands(AppModel& model, QMenuBar* menuBar);

    // The platform's binding for quitting, else Ctrl+Q.
    static QKeySequence quitShortcut();

signals:
    // The Help menu's first entry asks for the help window.
    void helpRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* quit_ = nullptr;
};
