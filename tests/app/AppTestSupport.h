#pragma once

#include "app/AppModel.h"
#include "platform/Notifier.h"
#include "fixtures/TestSupport.h"
#include "model/L10n.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace AppTest {

// Sizes as the application shows them: decimal units.
constexpr qint64 MB = 1'000'000;
constexpr qint64 GB = 1'000'000'000;

// The event loop the model's results come back through; one per test process.
inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

// Records what would have been shown.
class RecordingNotifier : public Notifier {
public:
    struct Posted {
        QString identifier;
        QString title;
        QString body;
    };
    void post(const QString& identifier, const QString& title, const QString& body, Outcome outcome) override
    {
        posted.append({identifier, title, body});
        if (answer)
            outcome(*answer);
        else
            held.append(std::move(outcome));
    }
    void requestAuthorization() override { ++authorizationRequests; }

    QList<Posted> posted;
    int authorizationRequests = 0;
    // The outcome told at once; none holds it back in `held` for the test to tell.
    std::optional<bool> answer = true;
    QList<Outcome> held;
};

// Holds a fake scan or deletion until the test lets it go. Never holds
// longer than a few seconds, so a failing test cannot hang on the model's
// destructor.
class Gate {
public:
    void wait()
    {
        arrived.release();
        opened.tryAcquire(1, 10000);
    }
    // The fake has reached the gate.
    bool arrivedInTime() { return arrived.tryAcquire(1, 10000); }
    void open() { opened.release(1000); }

private:
    QSemaphore arrived;
    QSemaphore opened;
};

// Fakes for every service of the model. The functions that run on pool
// threads read only atomics or values fixed before the run starts.
struct Fakes {
    std::atomic<qint64> available{500'000'000'000};
    qint64 total = 1'000'000'000'000;
    std::atomic<bool> fullDiskAccess{true};
    QDateTime now = QDateTime(QDate(2024, 5, 10), QTime(12, 0), Qt::UTC);
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    bool loginItemEnabled = false;
    std::optional<QString> loginItemError;
    QList<bool> loginItemCalls;

    std::function<ScanResult(const ScanOptions&, const Scanner::Report&)> scan = [](const ScanOptions&,
                                                                                     const Scanner::Report&) {
        return ScanResult{};
    };
    std::function<Deleter::Outcome(const QList<CleanItem>&, Disposal, const QStringList&, const Deleter::Progress&)>
        deleteItems = [](const QList<CleanItem>& items, Disposal, const QStringList&, const Deleter::Progress&) {
            Deleter::Outcome outcome;
            for (const CleanItem& item : items)
                outcome.deletedIDs.append(item.id);
            return outcome;
        };
    std::function<qint64(const QStringList&)> totalSize = [](const QStringList&) { return qint64(0); };
    std::atomic<int> scans{0};
    std::atomic<int> measurements{0};

    // Scans wait at the gate, then find `items`.
    void holdScans(Gate& gate, const QList<CleanItem>& items = {})
    {
        scan = [&gate, items](const ScanOptions&, const Scanner::Report&) {
            gate.wait();
            return ScanResult{items, {}, false};
        };
    }

    AppModel::Services services()
    {
        AppModel::Services s;
        s.scan = [this](const ScanOptions& options, const Scanner::Report& report) {
            ++scans;
            return scan(options, report);
        };
        s.deleteItems = [this](const QList<CleanItem>& items, Disposal disposal, const QStringList& roots,
                               const Deleter::Progress& progress) { return deleteItems(items, disposal, roots, progress); };
        s.totalSize = [this](const QStringList& paths) {
            ++measurements;
            return totalSize(paths);
        };
        s.currentDisk = [this] { return DiskInfo{QStringLiteral("Disk"), total, available.load()}; };
        s.fullDiskAccessGranted = [this] { return fullDiskAccess.load(); };
        s.now = [this] { return now; };
        s.notifier = notifier;
        s.loginItemEnabled = [this] { return loginItemEnabled; };
        s.setLoginItemEnabled = [this](bool enabled) {
            loginItemCalls.append(enabled);
            return loginItemError;
        };
        return s;
    }
};

// A fixture home (for the built-in project folders) and a settings folder of
// its own, English texts, and the event loop.
class ModelTest : public ::testing::Test {
protected:
    ModelTest()
    {
        application();
        L10n::setItalianForTesting(false);
        SettingsStore::setFolderForTesting(home("config"));
    }

    // The stored settings as a fresh reader sees them.
    static std::unique_ptr<SettingsStore> stored() { return SettingsStore::application(); }
    // The keys the settings file holds on disk, sorted.
    static QStringList storedKeys()
    {
        QFile file(SettingsStore::applicationPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().keys();
    }

    std::unique_ptr<AppModel> makeModel() { return std::make_unique<AppModel>(fakes.services()); }

    TestSupport::FixtureHome home;
    Fakes fakes;
};

// Lets queued results arrive until the condition holds.
inline bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 10000);
}

inline bool waitIdle(const AppModel& model)
{
    return waitFor([&model] { return model.phase() == AppModel::Phase::idle; });
}

inline CleanItem item(const QString& id, qint64 size, Category category = Category::appCaches,
                      Safety safety = Safety::regenerable, std::optional<QDateTime> date = std::nullopt)
{
    CleanItem made(category);
    made.id = id;
    made.urls = {QStringLiteral("/fixture/") + id};
    made.name = id;
    made.detail = QStringLiteral("detail of ") + id;
    made.safety = safety;
    made.size = size;
    made.date = date;
    made.sizeKnown = true;
    return made;
}

inline QStringList ids(const QList<CleanItem>& items)
{
    QStringList result;
    for (const CleanItem& item : items)
        result.append(item.id);
    return result;
}

inline QStringList sorted(const QSet<QString>& set)
{
    QStringList result(set.begin(), set.end());
    result.sort();
    return result;
}

// Makes the model show `items` as the result of a completed scan.
inline void scanResult(AppModel& model, Fakes& fakes, const QList<CleanItem>& items)
{
    fakes.scan = [items](const ScanOptions&, const Scanner::Report&) { return ScanResult{items, {}, false}; };
    model.startScan();
    waitIdle(model);
}

}
