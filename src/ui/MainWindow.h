#pragma once

#include <QMainWindow>
#include <functional>

class AppModel;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);

    // Hooks of the application shell: opening the help window (settings sheet)
    // and relaunching the application (onboarding sheet).
    void setOpenHelp(std::function<void()> openHelp);
    void setRelaunch(std::function<void()> relaunch);

private:
    AppModel& model;
    std::function<void()> openHelp;
    std::function<void()> relaunch;
};
