#include "ui/shell/PulvoApp.h"
#include "walk/DescriptorBudget.h"
#include "walk/TreeWalk.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Removing a deep tree holds a folder open per level within a budget of
    // the descriptors the process may open: as many as the system allows.
    DescriptorBudget::raiseToHardLimit();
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
