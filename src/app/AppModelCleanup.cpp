#include "AppModel.h"

#include "app/HistoryEntry.h"
#include "model/ByteSum.h"
#include "model/L10n.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <variant>

namespace {

// Items of this size or less after a partial removal are not worth showing.
constexpr qint64 keptAfterCleanupBytes = 1000000;

// What the cleanup makes of an item's way of removal.
struct CleanupOfKind {
    // Not fully removed, it may have lost part of what it held, and is
    // measured again: items of paths, the Trash item among them. What a tool
    // removes is never measured again.
    bool measuredAgain = false;
    // What it frees is freed for good whatever the user chose.
    bool freedForGood = false;
};

CleanupOfKind cleanupOf(const Removal& removal)
{
    // One overload per kind: a kind without its answer does not compile.
    struct Of {
        CleanupOfKind operator()(const RemovalKind::Files&) const { return {.measuredAgain = true}; }
        CleanupOfKind operator()(const RemovalKind::EmptyTrash&) const
        {
            return {.measuredAgain = true, .freedForGood = true};
        }
        CleanupOfKind operator()(const RemovalKind::Docker&) const { return {}; }
        CleanupOfKind operator()(const RemovalKind::Ollama&) const { return {}; }
        CleanupOfKind operator()(const RemovalKind::Command&) const { return {}; }
    };
    return std::visit(Of(), removal);
}

}

// The values of one cleanup, fixed when it starts and carried to its end.
struct AppModel::CleanupRun {
    quint64 run = 0;
    QList<CleanItem> items; // the selected items, in `items` order
    // The user's choice as the removal floors take it, fixed when the cleanup starts.
    Disposal disposal = Disposal::permanently;
    QStringList projectRoots;
    qint64 freeBefore = 0;
    Deleter::Outcome outcome;
    QList<CleanItem> notFullyRemoved; // file items of which something may be left
};

void AppModel::requestDelete()
{
    if (!selection_.isEmpty())
        setShowDeleteConfirmation(true);
}

void AppModel::performDelete()
{
    QList<CleanItem> toRemove = selectedItems();
    if (phase_ != Phase::idle || toRemove.isEmpty())
        return;
    auto cleanup = std::make_shared<CleanupRun>();
    cleanup->items = std::move(toRemove);
    cleanup->disposal = disposal();
    cleanup->projectRoots = projectRoots_;
    setPhase(Phase::deleting);
    setProgressMessage(cleanup->disposal == Disposal::toTrash
                           ? L10n::text(QStringLiteral("Sposto nel Cestino…"), QStringLiteral("Moving to the Trash…"))
                           : L10n::text(QStringLiteral("Elimino…"), QStringLiteral("Deleting…")));
    cleanup->freeBefore = services_.currentDisk().available;
    cleanup->run = ++currentRun_;

    const quint64 run = cleanup->run;
    // Called on the deleter's thread; the model outlives it (its destructor waits for the pool).
    Deleter::Progress progress = [this, run](const QString& message) {
        QMetaObject::invokeMethod(
            this, [this, run, message] { applyCleanupProgress(run, message); }, Qt::QueuedConnection);
    };
    pool_.start([this, cleanup, remove = services_.deleteItems, progress] {
        Deleter::Outcome outcome = remove(cleanup->items, cleanup->disposal, cleanup->projectRoots, progress);
        QMetaObject::invokeMethod(
            this, [this, cleanup, outcome = std::move(outcome)] { remeasureAfterCleanup(cleanup, outcome); },
            Qt::QueuedConnection);
    });
}

void AppModel::applyCleanupProgress(quint64 run, const QString& message)
{
    if (phase_ != Phase::deleting || run != currentRun_)
        return;
    setProgressMessage(message);
}

void AppModel::remeasureAfterCleanup(std::shared_ptr<CleanupRun> cleanup, Deleter::Outcome outcome)
{
    if (phase_ != Phase::deleting || cleanup->run != currentRun_)
        return;
    cleanup->outcome = std::move(outcome);
    const QSet<QString> deleted(cleanup->outcome.deletedIDs.begin(), cleanup->outcome.deletedIDs.end());
    // Items removed by a tool are never measured again; file items that failed
    // may have lost part of their contents.
    for (const CleanItem& item : cleanup->items) {
        if (!deleted.contains(item.id) && cleanupOf(item.removal).measuredAgain)
            cleanup->notFullyRemoved.append(item);
    }
    pool_.start([this, cleanup, measure = services_.totalSize, items = cleanup->notFullyRemoved] {
        QList<CleanItem> remeasured;
        remeasured.reserve(items.size());
        for (CleanItem copy : items) {
            copy.size = measure(copy.sizedPaths());
            remeasured.append(std::move(copy));
        }
        QMetaObject::invokeMethod(
            this, [this, cleanup, remeasured = std::move(remeasured)] { finishCleanup(*cleanup, remeasured); },
            Qt::QueuedConnection);
    });
}

void AppModel::finishCleanup(const CleanupRun& cleanup, const QList<CleanItem>& remeasured)
{
    if (phase_ != Phase::deleting || cleanup.run != currentRun_)
        return;
    const QSet<QString> deleted(cleanup.outcome.deletedIDs.begin(), cleanup.outcome.deletedIDs.end());

    qint64 removedBytes = 0;
    qint64 emptiedTrash = 0; // of the freed bytes, those the Trash item freed for good
    bool includedDocker = false;
    for (const CleanItem& item : cleanup.items) {
        if (!deleted.contains(item.id))
            continue;
        removedBytes = ByteSum::add(removedBytes, item.size);
        if (cleanupOf(item.removal).freedForGood)
            emptiedTrash = ByteSum::add(emptiedTrash, item.size);
        includedDocker = includedDocker || item.category == Category::docker;
    }
    // What the partly removed items shrank; one that grew adds nothing.
    qint64 shrink = 0;
    for (qsizetype i = 0; i < cleanup.notFullyRemoved.size() && i < remeasured.size(); ++i) {
        const qint64 shrank = std::max<qint64>(0, cleanup.notFullyRemoved[i].size - remeasured[i].size);
        shrink = ByteSum::add(shrink, shrank);
        if (cleanupOf(cleanup.notFullyRemoved[i].removal).freedForGood)
            emptiedTrash = ByteSum::add(emptiedTrash, shrank);
    }
    const qint64 freed = ByteSum::add(removedBytes, shrink);

    QList<CleanItem> items = items_;
    items.removeIf([&deleted](const CleanItem& item) { return deleted.contains(item.id); });
    for (const CleanItem& copy : remeasured) {
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&copy](const CleanItem& item) { return item.id == copy.id; });
        if (found == items.end())
            continue;
        if (copy.size < keptAfterCleanupBytes)
            items.erase(found);
        else
            *found = copy;
    }
    QSet<QString> remaining;
    for (const CleanItem& item : items)
        remaining.insert(item.id);
    setItems(std::move(items));
    // Removed items leave the selection; items that failed stay selected.
    setSelection(selection_ & remaining);

    setDisk(services_.currentDisk());
    const qint64 measured = disk_.available - cleanup.freeBefore;

    if (!deleted.isEmpty()) {
        HistoryEntry entry;
        entry.date = services_.now();
        // Space moved to the Trash is not free yet; a permanent deletion may
        // also free what the sizes did not show.
        entry.bytes = cleanup.disposal == Disposal::toTrash ? freed : std::max(freed, measured);
        entry.count = deleted.size();
        entry.disposal = cleanup.disposal;
        entry.emptiedTrashBytes = std::min(emptiedTrash, entry.bytes);
        QList<HistoryEntry> history = history_;
        history.append(entry);
        setHistory(history);
    }
    setSummary(DeleteSummary(int(deleted.size()), freed, cleanup.disposal, cleanup.outcome.errors,
                             measured, includedDocker, emptiedTrash));
    setPhase(Phase::idle);
}

qint64 AppModel::freedSoFar() const
{
    // What went to the Trash is not free yet; what emptying the Trash freed is.
    qint64 sum = 0;
    // An entry stored twice (its id repeated) is one cleanup: it counts once.
    QSet<QUuid> counted;
    for (const HistoryEntry& entry : history_) {
        if (counted.contains(entry.id))
            continue;
        counted.insert(entry.id);
        sum = ByteSum::add(sum, entry.disposal == Disposal::toTrash ? entry.emptiedTrashBytes : entry.bytes);
    }
    return sum;
}
