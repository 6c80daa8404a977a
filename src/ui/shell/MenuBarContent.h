#pragma once

#include <QMenu>
#include <QString>

class AppModel;
class QAction;

// The tray icon's menu: the free space, what Pulvo has freed so far, Open
// Pulvo, Scan now (only while idle) and Quit. It follows the model's figures
// as they were last refreshed; opening it measures nothing.
class MenuBarContent final : public QMenu {
    Q_OBJECT
public:
    explicit MenuBarContent(AppModel& model, QWidget* parent = nullptr);

    // "<free> free of <total>": the first line, and the tray icon's tooltip.
    static QString freeSpaceText(const AppModel& model);
    // The symbol of the tray icon: the warning drive strictly below the
    // low-space threshold, the plain drive otherwise.
    static QString symbol(const AppModel& model);

signals:
    // Open Pulvo, and Scan now before it scans, ask for the main window to
    // be shown and brought forward.
    void mainWindowRequested();

private:
    void refresh();

    AppModel& model_;
    QAction* free_ = nullptr;
    QAction* freed_ = nullptr;
    QAction* scan_ = nullptr;
};
