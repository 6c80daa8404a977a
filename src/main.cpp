#include "app/AppModel.h"
#include "platform/SettingsStore.h"
#include "ui/MainWindow.h"
#include "walk/StopRequest.h"
#include "walk/TreeWalk.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pulvo"));
    QApplication::setApplicationVersion(QStringLiteral(PULVO_VERSION));
    SettingsStore::installLanguageReader();
    int status = 0;
    {
        AppModel model;
        MainWindow window(model);
        window.show();
        status = QApplication::exec();
        // Background work ends early from here on; the model and the window
        // wait for their own threads as they are destroyed.
        StopRequest::raise();
    }
    // No walk runs any more: its shared threads go before static objects do.
    TreeWalk::shutdownPool();
    return status;
}
