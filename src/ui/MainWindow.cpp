/*
 * Sets the window's title, starting and minimum sizes, keeps the model, and stores the help and
 * relaunch hooks.
 */
#include "MainWindow.h"

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model(model)
{
    setWindowTitle(QStringLiteral("Pulvo"));
    resize(1020, 740);
    setMinimumSize(860, 600);
}

void MainWindow::setOpenHelp(std::function<void()> hook)
{
    openHelp = std::move(hook);
}

void MainWindow::setRelaunch(std::function<void()> hook)
{
    relaunch = std::move(hook);
}
