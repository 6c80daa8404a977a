#include "Scanner.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "model/MountDeadline.h"
#include "model/MountTable.h"
#include "platform/UserFolders.h"
#include "probes/Android.h"
#include "probes/Attachments.h"
#include "probes/DevTools.h"
#include "probes/Leftovers.h"
#include "probes/ModelCaches.h"
#include "probes/SystemData.h"
#include "probes/VirtualMachines.h"
#include "removal/SafetyGuard.h"
#include "tools/Docker.h"
#include "tools/Ollama.h"

#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

// One candidate measured: its item, or why the removal would refuse it.
struct Measured {
    std::optional<CleanItem> item;
    std::optional<Scanner::LeftOut> leftOut;
};

}

ScanResult Scanner::scan(const ScanOptions& options)
{
    // The probes' reads of a folder that a network or FUSE server serves are
    // made within a deadline, on threads of their own that no pool below
    // waits for: a server that stopped answering holds one of those, not the scan.
    const MountTable mounts = MountTable::read();
    MountDeadline::Place served;
    // Where nothing is served from elsewhere, no read needs to know where it leads.
    if (mounts.anyServedFromElsewhere())
        served = [&mounts](const QByteArray& path) { return mounts.servedFromElsewhereAt(path); };
    const MountDeadline deadline(std::move(served));
    userFolders_ = UserFolders::read();
    // What the removal's guard keeps, and the mounts as they are once the
    // probes have run: every measuring task judges by them.
    std::optional<SafetyGuard> keeper;
    std::optional<MountTable> mountsNow;
    // Measured candidates, handed to this thread in the order they finish.
    QPromise<Measured> measured;
    // The scan's own threads, declared after everything their work touches:
    // leaving the scan destroys them first, and a pool's destruction waits for
    // its work, so no thread of the scan outlives it. The tool probes block on
    // child processes for up to tens of seconds: they get threads of their own
    // and never hold a measuring thread. Measuring keeps every core busy
    // without one thread per candidate.
    QThreadPool toolPool;
    toolPool.setObjectName(QStringLiteral("pulvo-tools"));
    toolPool.setMaxThreadCount(4);
    QThreadPool measuringPool;
    measuringPool.setObjectName(QStringLiteral("pulvo-measure"));
    measuringPool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));

    // What the removal's guard keeps, with the desktop's folders as they are
    // when the scan starts, read while the probes run.
    QFuture<SafetyGuard> guard = QtConcurrent::run(
        &measuringPool, [roots = options.projectRoots, folders = userFolders_] { return SafetyGuard(roots, folders); });

    QList<Candidate> candidates;
    const std::optional<QString> brew = DevTools::brewURL();

    QFuture<ProbeFindings> homebrew = QtConcurrent::run(&toolPool, [brew] { return DevTools::homebrewItems(brew); });
    QFuture<ProbeFindings> docker = QtConcurrent::run(&toolPool, [] { return Docker::scan(); });
    QFuture<ProbeFindings> simulators = QtConcurrent::run(
        &toolPool, [] { return DevTools::simulatorItems(DevTools::xcrunURL(), DevTools::simulatorDevicesDir()); });
    QFuture<ProbeFindings> snapshots =
        QtConcurrent::run(&toolPool, [] { return SystemData::snapshots(SystemData::defaultTmutil()); });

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

    const QStringList roots = resolveProjectRoots(options.projectRoots, options.wholeHome, userFolders_);
    if (!roots.isEmpty()) {
        progress(L10n::text(QString::fromUtf8("Cerco dipendenze e build nei progetti…"),
                            QString::fromUtf8("Looking for project dependencies and builds…")));
        candidates += scanProjects(roots, userFolders_);
    }

    const QString downloads = userFolders_.path(UserFolders::Kind::download);
    // The folder is named as the user sees it where the desktop gave it a name of its own (~/Scaricati).
    if (downloads == FS::homeURL(QStringLiteral("Downloads")))
        progress(L10n::text(QString::fromUtf8("Controllo la cartella Download…"),
                            QString::fromUtf8("Checking the Downloads folder…")));
    else
        progress(L10n::text(QStringLiteral("Controllo la cartella ") + FS::displayPath(downloads) + QString::fromUtf8("…"),
                            QStringLiteral("Checking the ") + FS::displayPath(downloads) + QString::fromUtf8(" folder…")));
    candidates += scanDownloads(downloads, options.oldDownloadsDays);

    progress(L10n::text(QString::fromUtf8("Cerco file grandi…"), QString::fromUtf8("Looking for large files…")));
    candidates += scanLargeFiles(options.largeFileThreshold, userFolders_);
    for (const QString& folder : deadline.silentFolders()) {
        const QString shown = FS::displayPath(folder);
        warnings.append(L10n::text(shown + QStringLiteral(" non risponde: si trova su un file system di rete o FUSE."),
                                   shown + QStringLiteral(" does not answer; it is on a network or FUSE file system.")));
    }

    progress(L10n::text(QString::fromUtf8("Controllo Docker, Homebrew e simulatori…"),
                        QString::fromUtf8("Checking Docker, Homebrew and simulators…")));
    for (QFuture<ProbeFindings>* tool : {&docker, &homebrew, &simulators, &snapshots}) {
        const ProbeFindings found = tool->result();
        candidates += found.items;
        warnings += found.warnings;
    }

    if (!options.fullDiskAccess) {
        needsFullDiskAccess = true;
        warnings.append(L10n::text(
            QString::fromUtf8("Senza l'“Accesso completo al disco” non posso analizzare il Cestino, gli allegati, "
                              "i contenitori delle app e le macchine virtuali UTM."),
            QString::fromUtf8("Without “Full Disk Access” I can't analyze the Trash, attachments, app containers "
                              "and UTM virtual machines.")));
    }

    keeper = guard.result();
    mountsNow = MountTable::read();
    QList<LeftOut> leftOut;
    const QList<Candidate> remaining =
        offerable(removeOverlaps(candidates), *keeper, *mountsNow, measuringPool, leftOut);
    const qsizetype n = remaining.isEmpty() ? 1 : remaining.size();

    measured.start();
    for (const Candidate& candidate : remaining) {
        // Awaited through `measured`, which every run adds exactly one result to.
        (void)QtConcurrent::run(&measuringPool, [&measured, &keeper, &mountsNow, candidate] {
            Measured made;
            made.item = measuredItem(candidate, *keeper, *mountsNow, made.leftOut);
            measured.addResult(std::move(made));
        });
    }

    ScanResult result;
    const QFuture<Measured> finished = measured.future();
    QList<LeftOut> leftWhileMeasured;
    for (qsizetype i = 1; i <= remaining.size(); ++i) {
        // Results are numbered as they are added: result i - 1 is the i-th to finish.
        Measured made = finished.resultAt(int(i - 1));
        std::optional<CleanItem>& item = made.item;
        if (made.leftOut)
            leftWhileMeasured.append(std::move(*made.leftOut));
        progress(L10n::text(QString::fromUtf8("Calcolo le dimensioni (%1 di %2)…"),
                            QString::fromUtf8("Measuring sizes (%1 of %2)…"))
                     .arg(i)
                     .arg(n),
                 double(i) / double(n));
        if (item)
            result.items.append(std::move(*item));
    }
    measured.finish();
    // In an order of their own, not the order measuring finished in.
    std::sort(leftWhileMeasured.begin(), leftWhileMeasured.end(),
              [](const LeftOut& a, const LeftOut& b) { return a.path < b.path; });
    warnLeftOut(leftOut + leftWhileMeasured);
    result.warnings = warnings;
    result.needsFullDiskAccess = needsFullDiskAccess;
    return result;
}
