#pragma once

// pulvo-shots: the application's windows in each of their states, rendered
// with a fixture model to PNG files. A shot is one entry of the table in
// pulvo_shots.cpp: a name and a function that arranges a Studio and gives the
// picture. Each shot gets a Studio of its own.

#include "app/AppModel.h"
#include "model/CleanItem.h"

#include <QImage>
#include <QSemaphore>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class MainWindow;

// Sizes in the decimal units the windows show.
constexpr qint64 MB = 1'000'000;
constexpr qint64 GB = 1'000'000'000;

// A fixture model with fake services and the windows made on it. Scans and
// cleanups can be held mid-way to show their progress.
class Studio {
public:
    Studio();
    ~Studio();

    // What the fake services answer; set before the model is made.
    struct Fixture {
        QList<CleanItem> items;  // what a scan finds
        QStringList warnings;
        std::atomic<bool> fullDiskAccess{true};
        qint64 total = 994'662'584'320;
        std::atomic<qint64> available{212'400'000'000};
        std::atomic<bool> holdScan{false};   // a scan reports progress, then waits
        std::atomic<bool> holdDelete{false}; // a cleanup reports progress, then waits
        QString progressMessage;
        std::optional<double> progressFraction;
        QSemaphore released;
        // Nothing listens there by default: every update check fails at once, offline.
        QUrl updateBaseURL{QStringLiteral("http://127.0.0.1:9/")};
    };

    Fixture& fixture() { return *fixture_; }
    // The model (made on first use, with the fixture's services).
    AppModel& model();
    // The main window on the model, shown at the size it takes on the
    // screen (made on first use).
    MainWindow& window();

    // A scan that finds the fixture's items, run to its end.
    void scan();
    // Lets held work go on and waits until the model is idle again.
    void release();

    // A folder of the studio's own: the home folder of the shot.
    QString home() const { return dir_.path() + QStringLiteral("/home"); }

    // Lets queued work, layouts and short animations settle.
    static void settle(int milliseconds = 300);
    // Processes events until the condition holds (at most ten seconds).
    static bool waitFor(const std::function<bool()>& condition);
    static QImage picture(QWidget* widget);
    // The one child of type T named `name` (at any depth); none ends the run,
    // as a picture without it would show the wrong thing.
    template <typename T>
    static T* part(const QObject& parent, const QString& name)
    {
        const QList<T*> found = parent.findChildren<T*>(name);
        if (found.size() != 1)
            qFatal("%lld children named %s", static_cast<long long>(found.size()), qPrintable(name));
        return found.first();
    }

    // Item fixtures.
    static CleanItem item(const QString& name, qint64 size, Category category,
                          Safety safety = Safety::regenerable, Removal removal = RemovalKind::Files{});

private:
    QTemporaryDir dir_;
    std::unique_ptr<Fixture> fixture_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<MainWindow> window_;
};

struct Shot {
    QString name;
    std::function<QImage(Studio&)> take;
};

// The main window's shots.
QList<Shot> mainWindowShots();
// The sheets, the help window and the tray menu.
QList<Shot> sheetShots();
// The preview window, and the disk map of oddly named folders.
QList<Shot> previewShots();
