#include "MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Pulvo"));
    resize(1020, 740);
    setMinimumSize(860, 600);
}
