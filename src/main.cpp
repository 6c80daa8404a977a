#include "platform/SettingsStore.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pulvo"));
    QApplication::setApplicationVersion(QStringLiteral(PULVO_VERSION));
    SettingsStore::installLanguageReader();
    MainWindow window;
    window.show();
    return QApplication::exec();
}
