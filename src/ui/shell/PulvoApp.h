#pragma once

#include "app/AppModel.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

class GuideView;
class MainWindow;
class MenuBarContent;
class QMessageBox;
class QSystemTrayIcon;

// The application: one model for the whole run, the main window with its
// menus, the help window, and the tray icon with its menu, each made once and
// brought forward when asked for again; one running instance per user. Quitting
// raises the process-wide stop request, lets the windows go, writes what the
// settings file has not taken yet and lets the model (which waits for its
// background work) go before the event loop's objects; a run ends within its
// grace period whatever that work waits on. Needs the QApplication made first.
class PulvoApp final : public QObject {
    Q_OBJECT
public:
    explicit PulvoApp(QObject* parent = nullptr);
    ~PulvoApp() override;

    // The whole run: claims the instance (a second start brings the running
    // one forward and returns at once; when the running one does not answer
    // within `answerWait`, a window says so), starts with the given services
    // (the real ones when none are given), runs the event loop and winds down.
    // Returns the exit status. From Quit on, the process ends within
    // `quitGrace` whatever a background worker still waits on.
    int run(std::optional<AppModel::Services> services = std::nullopt,
            std::chrono::milliseconds answerWait = defaultAnswerWait);

    // Makes the model (with the real services when none are given), the
    // windows, the menus and the tray icon, and shows the main window.
    void start(std::optional<AppModel::Services> services = std::nullopt);
    // Raises the stop request, lets the windows go, writes what the settings
    // file could not take yet and lets the model go.
    void shutDown();

    AppModel& model() const { return *model_; }
    MainWindow& mainWindow() const { return *main_; }
    MenuBarContent& trayMenu() const { return *trayMenu_; }
    // None while closed.
    GuideView* helpWindow() const;
    // Present while the setting asks for it; the desktop shows it where it has a tray.
    QSystemTrayIcon* trayIcon() const { return tray_; }

    // Whether closing the last window ends the application: always where
    // there is no tray; otherwise only while the stored "showMenuBar" value
    // is false (read from the stored settings, not from the model's field).
    static bool quitsAfterLastWindowClosed(bool trayAvailable, StoredSettings& stored);

    // Qt's own texts (the folder chooser, a text field's menu, the standard
    // buttons) in the language of the run, once per process; English needs
    // none. Part of start().
    static void installQtTranslations();

    // Shows a notice as the tray icon's message, where the desktop has no
    // notification service; false where no tray icon is shown.
    bool showTrayMessage(const QString& title, const QString& body);

    // How long a relaunched instance waits for the one it replaces to let go.
    static constexpr std::chrono::milliseconds relaunchWait{20000};
    // How long a second start waits for the running instance to answer.
    static constexpr std::chrono::milliseconds defaultAnswerWait{3000};
    // How long the end of a run may take after Quit: what the user keeps is
    // written as it changes, and windows go first; a worker still held then
    // (by a file system that stopped answering, say) is left to the end of
    // the process.
    static constexpr std::chrono::milliseconds quitGrace{1500};

public slots:
    // Shows the main window and brings it forward.
    void showMainWindow();
    // Opens the help window, or brings the open one forward.
    void showHelp();
    // Starts a new instance and quits this one once it started; never while
    // a cleanup runs.
    void relaunch();

    // The window a start shows when the running instance does not answer.
    static std::unique_ptr<QMessageBox> notAnsweringAlert();

private:
    void updateTray();
    void lastWindowClosed();

    std::unique_ptr<AppModel> model_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<MenuBarContent> trayMenu_;
    QPointer<GuideView> help_;
    QSystemTrayIcon* tray_ = nullptr;
};
