/*
 * Studio builds an AppModel whose services are lambdas reading one shared Fixture, so a bench can
 * stage scan results, deletions, disk figures and access grants, then show a MainWindow over that
 * model and grab widget pictures. model() and window() each create their object on first use, and
 * the window is built on the model. The holdScan and holdDelete flags make a service report
 * progress and then block on the released semaphore. release() frees such a service and pumps
 * events until the model is idle again.
 */
#include "pulvo_shots.h"

#include "model/FS.h"
#include "platform/SettingsStore.h"
#include "ui/main/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>

#include <cstdio>

Studio::Studio() : fixture_(std::make_unique<Fixture>())
{
    QDir().mkpath(home());
    FS::Testing::setHome(home());
    SettingsStore::setFolderForTesting(dir_.path() + QStringLiteral("/settings"));
}

Studio::~Studio()
{
    // Release first, so a service blocked on the semaphore returns and the model goes idle; the
    // window is built over the model, so it is reset before it.
    release();
    window_.reset();
    model_.reset();
}

AppModel& Studio::model()
{
    if (model_)
        return *model_;
    Fixture* f = fixture_.get();
    AppModel::Services services;
    services.scan = [f](const ScanOptions&, const Scanner::Report& report) {
        if (f->holdScan) {
            report(f->progressMessage, f->progressFraction);
            // The wait ends after 30 seconds even if release() is never called.
            f->released.tryAcquire(1, 30000);
        }
        // The third field is the opposite of the access flag: granted access means no access is
        // needed.
        return ScanResult{f->items, f->warnings, !f->fullDiskAccess};
    };
    services.deleteItems = [f](const QList<CleanItem>& items, Disposal, const QStringList&, const Deleter::Progress& report) {
        if (f->holdDelete) {
            report(f->progressMessage);
            f->released.tryAcquire(1, 30000);
        }
        Deleter::Outcome outcome;
        for (const CleanItem& item : items)
            outcome.deletedIDs << item.id;
        return outcome;
    };
    services.totalSize = [](const QStringList&) { return qint64(0); };
    services.currentDisk = [f] { return DiskInfo{QStringLiteral("Disk"), f->total, f->available.load()}; };
    services.fullDiskAccessGranted = [f] { return f->fullDiskAccess.load(); };
    services.now = [] { return QDateTime(QDate(2024, 5, 10), QTime(12, 0)); };
    services.loginItemEnabled = [] { return false; };
    services.setLoginItemEnabled = [](bool) { return std::optional<QString>(); };
    services.updateBaseURL = f->updateBaseURL;
    model_ = std::make_unique<AppModel>(std::move(services));
    return *model_;
}

MainWindow& Studio::window()
{
    if (!window_) {
        window_ = std::make_unique<MainWindow>(model());
        window_->show();
        settle();
    }
    return *window_;
}

void Studio::scan()
{
    model().startScan();
    waitFor([this] { return model().phase() == AppModel::Phase::idle; });
}

void Studio::release()
{
    if (!model_)
        return;
    fixture_->holdScan = false;
    fixture_->holdDelete = false;
    // Extra permits leave no held service waiting, whichever of scan and delete is held.
    fixture_->released.release(100);
    waitFor([this] { return model_->phase() == AppModel::Phase::idle; });
}

void Studio::settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool Studio::waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // After 10 seconds the wait gives up and returns false; scan() and release() ignore that
        // result.
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QImage Studio::picture(QWidget* widget)
{
    settle();
    // A window that reaches past the screen shows cut on a desktop, whatever its picture shows.
    if (widget->isWindow() && widget->screen()
        && !widget->screen()->availableGeometry().contains(widget->frameGeometry())) {
        const QRect frame = widget->frameGeometry(), screen = widget->screen()->availableGeometry();
        std::fprintf(stderr, "pulvo-shots: %s (%dx%d at %d,%d) reaches past the screen (%dx%d)\n",
                     widget->metaObject()->className(), frame.width(), frame.height(), frame.x(), frame.y(),
                     screen.width(), screen.height());
    }
    return widget->grab().toImage();
}

CleanItem Studio::item(const QString& name, qint64 size, Category category, Safety safety, Removal removal)
{
    CleanItem made(category);
    // The id is built from the name alone, e.g. "cache" gives "/fixture/cache", so two items with
    // one name share an id.
    made.id = QStringLiteral("/fixture/") + name;
    made.urls = {made.id};
    made.name = name;
    made.detail = name;
    made.safety = safety;
    made.removal = std::move(removal);
    made.size = size;
    made.sizeKnown = true;
    return made;
}
