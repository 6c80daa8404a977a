// settings-writer: one of two processes that share a settings file in a test,
// as two starts of the application do when neither sees the other's
// single-instance lock. It makes the application model on the file, waits
// until the file "go" appears beside it (so that the writers run at once),
// then, COUNT times, appends a cleanup to the history and ignores an item
// named NAME-<n>, each one write as the model makes it. With --unignore ID it
// stops ignoring ID halfway. It says "ready" once its model has read the file.
//
//   settings-writer CONFIG-FOLDER NAME COUNT [--unignore ID]
#include "app/AppModel.h"
#include "model/L10n.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && !(args.size() == 6 && args[4] == QLatin1String("--unignore"))) {
        std::fprintf(stderr, "usage: settings-writer CONFIG-FOLDER NAME COUNT [--unignore ID]\n");
        return 2;
    }
    const QString folder = args[1];
    const QString name = args[2];
    const int count = args[3].toInt();
    const QString unignored = args.size() == 6 ? args[5] : QString();
    SettingsStore::setFolderForTesting(folder);
    L10n::setItalianForTesting(false);

    AppModel::Services services;
    services.scan = [](const ScanOptions&, const Scanner::Report&) { return ScanResult{}; };
    services.currentDisk = [] { return DiskInfo{QStringLiteral("Disk"), 1'000'000'000'000, 500'000'000'000}; };
    services.fullDiskAccessGranted = [] { return true; };
    services.loginItemEnabled = [] { return false; };
    services.setLoginItemEnabled = [](bool) { return std::optional<QString>(); };
    AppModel model(services);
    std::printf("ready\n");
    std::fflush(stdout);

    const QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(folder + QStringLiteral("/go"))) {
        if (deadline.hasExpired())
            return 3;
        QThread::msleep(1);
    }
    for (int n = 0; n < count; ++n) {
        QList<HistoryEntry> history = model.history();
        history.append(HistoryEntry{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), 1000 + n, 1, Disposal::permanently});
        model.setHistory(history);
        CleanItem item(Category::appCaches);
        item.id = name + QLatin1Char('-') + QString::number(n);
        item.name = QStringLiteral("Item %1 of %2").arg(n).arg(name);
        model.ignore(item);
        if (n == count / 2 && !unignored.isEmpty())
            model.unignore(unignored);
    }
    return 0;
}
