#include "app/AppModel.h"
#include "platform/SettingsStore.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pulvo"));
    QApplication::setApplicationVersion(QStringLiteral(PULVO_VERSION));
    SettingsStore::installLanguageReader();
    AppModel model;
    MainWindow window(model);
    window.show();
    return QApplication::exec();
}
