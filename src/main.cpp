#include "ui/shell/PulvoApp.h"
#include "walk/TreeWalk.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int status = 0;
    {
        PulvoApp app;
        status = app.run();
    }
    // No walk runs any more: its shared threads go before static objects do.
    TreeWalk::shutdownPool();
    return status;
}
