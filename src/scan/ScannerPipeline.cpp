#include "Scanner.h"

#include "model/L10n.h"
#include "probes/Android.h"
#include "probes/Attachments.h"
#include "probes/DevTools.h"
#include "probes/Leftovers.h"
#include "probes/SystemData.h"
#include "probes/VirtualMachines.h"
#include "tools/Docker.h"
#include "tools/ModelCaches.h"
#include "tools/Ollama.h"

#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace {

// Tool probes block on child processes for up to tens of seconds; they get a
// pool of their own so that they never hold a measuring thread.
QThreadPool& toolPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

// Measuring keeps every core busy without one thread per candidate.
QThreadPool& measuringPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

template <typename F>
auto startOn(QThreadPool& pool, F function) -> std::future<decltype(function())>
{
    using R = decltype(function());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(function));
    std::future<R> future = task->get_future();
    pool.start([task] { (*task)(); });
    return future;
}

// Finished measurements, handed from the measuring threads to the scan's own thread.
class FinishQueue {
public:
    void push(std::optional<CleanItem> item)
    {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(item));
        }
        ready.notify_one();
    }

    std::optional<CleanItem> pop()
    {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return !queue.empty(); });
        std::optional<CleanItem> item = std::move(queue.front());
        queue.pop_front();
        return item;
    }

private:
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::optional<CleanItem>> queue;
};

}

ScanResult Scanner::scan(const ScanOptions& options)
{
    QList<Candidate> candidates;
    const std::optional<QString> brew = DevTools::brewURL();

    auto homebrew = startOn(toolPool(), [brew] { return DevTools::homebrewItems(brew); });
    auto docker = startOn(toolPool(), [] { return Docker::scan(); });
    auto simulators = startOn(toolPool(),
                              [] { return DevTools::simulatorItems(DevTools::xcrunURL(), DevTools::simulatorDevicesDir()); });
    auto snapshots = startOn(toolPool(), [] { return SystemData::snapshots(SystemData::defaultTmutil()); });

    progress(L10n::text(QString::fromUtf8("Controllo Cestino e cache…"), QString::fromUtf8("Checking Trash and caches…")));
    candidates += scanTrash();
    candidates += scanAppCaches(brew.has_value());
    candidates += scanDeveloperCaches();
    candidates += DevTools::toolchainVersionItems();
    candidates += scanXcode();
    candidates += Android::scan(Android::defaultSDK(), Android::defaultAVDFolder());
    candidates += scanAppData();
    candidates += scanLogs();

    progress(L10n::text(QString::fromUtf8("Cerco i resti delle app disinstallate…"),
                        QString::fromUtf8("Looking for leftovers of removed apps…")));
    candidates += Leftovers::scan(options.fullDiskAccess, SystemData::defaultLibrary(), applications());
    candidates += SystemData::installersAndUpdates(SystemData::defaultAppFolders(), SystemData::defaultLibrary());
    candidates += VirtualMachines::scan(options.fullDiskAccess, Attachments::defaultHome());
    candidates += Attachments::scan(options.fullDiskAccess, Attachments::defaultHome());

    progress(L10n::text(QString::fromUtf8("Controllo i file temporanei…"), QString::fromUtf8("Checking temporary files…")));
    candidates += scanTemporary(options.tempMinAgeDays);

    progress(L10n::text(QString::fromUtf8("Cerco modelli di IA locali…"), QString::fromUtf8("Looking for local AI models…")));
    candidates += Ollama::scan(Ollama::defaultRoot());
    candidates += ModelCaches::scan(ModelCaches::defaultHubCache(), ModelCaches::defaultHFHome(),
                                    ModelCaches::defaultLMStudioRoots());

    const QStringList roots = resolveProjectRoots(options.projectRoots, options.wholeHome);
    if (!roots.isEmpty()) {
        progress(L10n::text(QString::fromUtf8("Cerco dipendenze e build nei progetti…"),
                            QString::fromUtf8("Looking for project dependencies and builds…")));
        candidates += scanProjects(roots);
    }

    progress(L10n::text(QString::fromUtf8("Controllo la cartella Download…"),
                        QString::fromUtf8("Checking the Downloads folder…")));
    candidates += scanDownloads(options.oldDownloadsDays);

    progress(L10n::text(QString::fromUtf8("Cerco file grandi…"), QString::fromUtf8("Looking for large files…")));
    candidates += scanLargeFiles(options.largeFileThreshold);

    progress(L10n::text(QString::fromUtf8("Controllo Docker, Homebrew e simulatori…"),
                        QString::fromUtf8("Checking Docker, Homebrew and simulators…")));
    Docker::ScanOutcome dockerOutcome = docker.get();
    candidates += dockerOutcome.items;
    warnings += dockerOutcome.warnings;
    candidates += homebrew.get();
    candidates += simulators.get();
    candidates += snapshots.get();

    if (!options.fullDiskAccess) {
        needsFullDiskAccess = true;
        warnings.append(L10n::text(
            QString::fromUtf8("Senza l'“Accesso completo al disco” non posso analizzare il Cestino, gli allegati, "
                              "i contenitori delle app e le macchine virtuali UTM."),
            QString::fromUtf8("Without “Full Disk Access” I can't analyze the Trash, attachments, app containers "
                              "and UTM virtual machines.")));
    }

    const QList<Candidate> remaining = removeOverlaps(candidates);
    const qsizetype n = remaining.isEmpty() ? 1 : remaining.size();

    FinishQueue finished;
    for (const Candidate& candidate : remaining)
        measuringPool().start([&finished, candidate] { finished.push(makeItem(candidate)); });

    ScanResult result;
    for (qsizetype i = 1; i <= remaining.size(); ++i) {
        std::optional<CleanItem> item = finished.pop();
        progress(L10n::text(QString::fromUtf8("Calcolo le dimensioni (%1 di %2)…"),
                            QString::fromUtf8("Measuring sizes (%1 of %2)…"))
                     .arg(i)
                     .arg(n),
                 double(i) / double(n));
        if (item)
            result.items.append(std::move(*item));
    }
    result.warnings = warnings;
    result.needsFullDiskAccess = needsFullDiskAccess;
    return result;
}
