/*
 * Tests the cleanup flow of AppModel against fakes: each test feeds a fake scan into a model,
 * selects items, installs a fake deleter through fakes.deleteItems, calls performDelete, waits
 * until the model is idle and then checks the summary, the history, the disk figures and the
 * remaining items. Most tests loop over cases and point SettingsStore at a fresh folder for each
 * one, so the stored history starts empty every time. The fixture's deleterRemoving records the
 * disposal it is handed and reports the listed ids as deleted and every other item as an error.
 */
#include "AppTestSupport.h"

#include <QSignalSpy>

#include <tuple>

namespace {

using namespace AppTest;

// Fixture that adds helpers for building a selected model and a scripted deleter on top of
// ModelTest's fakes.
class CleanupFlow : public ModelTest {
protected:
    // The model after a scan that found `items`, all of them selected.
    std::unique_ptr<AppModel> selectedModel(const QList<CleanItem>& items)
    {
        auto model = makeModel();
        scanResult(*model, fakes, items);
        model->selectVisible();
        return model;
    }

    // What the deleter was handed, one per cleanup.
    QList<Disposal> disposals;

    // A deleter that removes the listed ids, fails on the others, and changes the free space.
    void deleterRemoving(const QStringList& removed, qint64 freeSpaceGain)
    {
        // The removed ids and the gain are captured by value and `this` is captured for disposals
        // and fakes, so the lambda stays usable after this helper returns.
        fakes.deleteItems = [this, removed, freeSpaceGain](const QList<CleanItem>& items, Disposal disposal,
                                                           const QStringList&, const Deleter::Progress& progress) {
            // One entry is appended per deleter call, so a test can check that a single cleanup
            // made exactly one call and which disposal it passed.
            disposals.append(disposal);
            progress("Removing…");
            // The gain is applied while the deletion runs, so the model's free-space reading
            // afterwards shows it as measuredFreed and as the new disk().available.
            fakes.available += freeSpaceGain;
            Deleter::Outcome outcome;
            for (const CleanItem& item : items) {
                // Any item whose id is not listed becomes an error of the form "name: Permission
                // denied". With an empty list, every item fails.
                if (removed.contains(item.id))
                    outcome.deletedIDs.append(item.id);
                else
                    outcome.errors.append(item.name + ": Permission denied");
            }
            return outcome;
        };
    }
};

TEST_F(CleanupFlow, FreedTotalAndHistoryBytesInBothTrashModes)
{
    struct Case {
        bool toTrash;
        qint64 freeSpaceGain;
        qint64 historyBytes;
    };
    // Three 2 GB items sum to 6 GB. In the permanent cases, history takes the larger of the gain
    // and the sizes: 6.5e9 is above 6e9 and wins, while 5 GB and -1 GB both fall back to 6 GB.
    const QList<Case> cases{
        {true, 6 * GB, 6 * GB},           // Trash: what the sizes say
        {false, 6'500'000'000, 6'500'000'000}, // permanent: the larger of freed and measured
        {false, 5 * GB, 6 * GB},
        {false, -GB, 6 * GB},             // free space fell meanwhile
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new settings folder for each case keeps the stored history of earlier cases out of the
        // count checked below.
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        const auto model = selectedModel({item("a", 2 * GB), item("b", 2 * GB), item("c", 2 * GB)});
        model->setMoveToTrash(c.toTrash);
        deleterRemoving({"a", "b", "c"}, c.freeSpaceGain);
        const qint64 before = fakes.available;
        QSignalSpy summaries(model.get(), &AppModel::summaryChanged);

        model->performDelete();
        // The phase changes to deleting inside performDelete itself, before the worker has run.
        EXPECT_EQ(model->phase(), AppModel::Phase::deleting);
        // The first message depends only on the disposal. The deleter's own "Removing…" arrives
        // later on.
        EXPECT_EQ(model->progressMessage(), c.toTrash ? "Moving to the Trash…" : "Deleting…");
        ASSERT_TRUE(waitIdle(*model));
        // The setting reaches the removal as the one value it passes on.
        EXPECT_EQ(disposals, QList<Disposal>{c.toTrash ? Disposal::toTrash : Disposal::permanently});
        disposals.clear();

        EXPECT_TRUE(model->items().isEmpty());
        EXPECT_TRUE(model->selection().isEmpty());
        EXPECT_EQ(model->disk().available, before + c.freeSpaceGain);
        ASSERT_EQ(model->history().size(), 1);
        const HistoryEntry& entry = model->history().first();
        EXPECT_EQ(entry.bytes, c.historyBytes) << n;
        EXPECT_EQ(entry.count, 3);
        EXPECT_EQ(entry.disposal, c.toTrash ? Disposal::toTrash : Disposal::permanently);
        EXPECT_EQ(entry.date, fakes.now);
        // Moves to the Trash add nothing to freedSoFar. Permanent deletions add their history
        // bytes.
        EXPECT_EQ(model->freedSoFar(), c.toTrash ? 0 : c.historyBytes);
        EXPECT_EQ(StoredSettings::loadHistory(*stored()).size(), 1); // stored at once

        ASSERT_EQ(summaries.count(), 1);
        const DeleteSummary& summary = *model->summary();
        EXPECT_EQ(summary.deletedCount, 3);
        // The summary keeps the size total of 6 GB even when history records 6.5 GB. measuredFreed
        // carries the raw gain, including the -1 GB case.
        EXPECT_EQ(summary.deletedBytes, 6 * GB);
        EXPECT_EQ(summary.disposal, c.toTrash ? Disposal::toTrash : Disposal::permanently);
        EXPECT_EQ(summary.measuredFreed, c.freeSpaceGain);
        EXPECT_TRUE(summary.errors.isEmpty());
        EXPECT_FALSE(summary.includedDocker);
        // Every item was removed, so no item is left to measure again.
        EXPECT_EQ(fakes.measurements, 0); // nothing left to measure
    }
}

TEST_F(CleanupFlow, PartlyRemovedFileItemsAreMeasuredAgain)
{
    struct Case {
        qint64 measuredAgain;
        bool stays;
        qint64 freed;
    };
    // Nothing is removed, so "big" is measured again and freed is 3 GB minus the new size, held at
    // 0 when the item grew (4 GB). A new size below 1,000,000 bytes drops the item from the list;
    // exactly 1,000,000 keeps it.
    const QList<Case> cases{
        {500'000, false, 3 * GB - 500'000}, // under 1,000,000 bytes: leaves the list
        {999'999, false, 3 * GB - 999'999},
        {1'000'000, true, 3 * GB - 1'000'000},
        {2'000'000, true, 3 * GB - 2'000'000},
        {4 * GB, true, 0},                  // it grew: nothing counted
    };
    int n = 0;
    for (const Case& c : cases) {
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        // Only the path of "big" reports the new size. Every other path measures as 0.
        fakes.totalSize = [c](const QStringList& paths) { return paths == QStringList{"/fixture/big"} ? c.measuredAgain : 0; };
        const auto model = selectedModel({item("big", 3 * GB), item("other", 10'000'000)});
        model->deselectAll();
        model->setSelected(model->items().first(), true);
        deleterRemoving({}, 0);

        model->performDelete();
        ASSERT_TRUE(waitIdle(*model));
        const DeleteSummary& summary = *model->summary();
        EXPECT_EQ(summary.deletedCount, 0);
        EXPECT_EQ(summary.deletedBytes, c.freed) << c.measuredAgain;
        EXPECT_EQ(summary.errors, QStringList{"big: Permission denied"});
        // No item was deleted, so no history entry is written even though bytes were counted as
        // freed.
        EXPECT_TRUE(model->history().isEmpty()); // nothing removed: no entry, even if it shrank
        if (c.stays) {
            EXPECT_EQ(ids(model->items()), (QStringList{"big", "other"}));
            EXPECT_EQ(model->items().first().size, c.measuredAgain);
            EXPECT_TRUE(model->items().first().sizeKnown);
            EXPECT_EQ(sorted(model->selection()), QStringList{"big"}); // failed items stay selected
        } else {
            EXPECT_EQ(ids(model->items()), QStringList{"other"});
            EXPECT_TRUE(model->selection().isEmpty());
        }
    }
}

// Items with a tool removal (Docker or Command) are not measured again, whether they fail or not.
// includedDocker is true only when a Docker item was actually removed.
TEST_F(CleanupFlow, ToolItemsAreNeverMeasuredAgainAndOnlyRemovedDockerCounts)
{
    CleanItem images = item("images", 5 * GB, Category::docker);
    images.removal = RemovalKind::Docker{DockerTarget::images};
    CleanItem volumes = item("volumes", 2 * GB, Category::docker);
    volumes.removal = RemovalKind::Docker{DockerTarget::volumes};
    CleanItem brew = item("brew", 1 * GB, Category::developerTools);
    brew.removal = RemovalKind::Command{"/usr/bin/brew", {"cleanup"}};
    struct Case {
        QStringList removed;
        bool includedDocker;
    };
    const QList<Case> cases{
        {{"images"}, true},
        {{"brew"}, false}, // the Docker items failed
        {{}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        const auto model = selectedModel({images, volumes, brew});
        deleterRemoving(c.removed, 0);
        model->performDelete();
        ASSERT_TRUE(waitIdle(*model));
        EXPECT_EQ(model->summary()->includedDocker, c.includedDocker);
        // Each item that was not removed adds exactly one error and stays in the list.
        EXPECT_EQ(model->summary()->errors.size(), 3 - c.removed.size());
        EXPECT_EQ(fakes.measurements, 0);
        EXPECT_EQ(model->items().size(), 3 - c.removed.size());
    }
}

// A progress callback kept past the end of the deletion must not change the message once the model
// is idle. The gate holds the deleter until the first message has been seen.
TEST_F(CleanupFlow, DeleterProgressIsShownOnlyWhileDeleting)
{
    Gate gate;
    Deleter::Progress saved;
    fakes.deleteItems = [&](const QList<CleanItem>& items, Disposal, const QStringList&, const Deleter::Progress& progress) {
        saved = progress;
        progress("Removing a…");
        gate.wait();
        return Deleter::Outcome{{items.first().id}, {}};
    };
    const auto model = selectedModel({item("a", 10'000'000)});
    model->performDelete();
    ASSERT_TRUE(gate.arrivedInTime());
    ASSERT_TRUE(waitFor([&] { return model->progressMessage() == "Removing a…"; }));
    gate.open();
    ASSERT_TRUE(waitIdle(*model));
    // Called after waitIdle, and processEvents delivers anything it queued, so the message check
    // below is meaningful.
    saved("Too late…");
    QCoreApplication::processEvents();
    EXPECT_EQ(model->progressMessage(), "Removing a…");
}

// Without a selection, requestDelete shows no confirmation and performDelete stays idle. During a
// scan, performDelete leaves the scan and its message untouched.
TEST_F(CleanupFlow, NothingHappensWithoutSelectionOrWhileBusy)
{
    const auto model = makeModel();
    model->requestDelete();
    EXPECT_FALSE(model->showDeleteConfirmation());
    model->performDelete();
    EXPECT_EQ(model->phase(), AppModel::Phase::idle);

    scanResult(*model, fakes, {item("a", 10'000'000)});
    model->selectVisible();
    model->requestDelete();
    EXPECT_TRUE(model->showDeleteConfirmation());

    Gate gate;
    fakes.holdScans(gate, {item("a", 10'000'000)});
    bool deleterCalled = false;
    fakes.deleteItems = [&](const QList<CleanItem>&, Disposal, const QStringList&, const Deleter::Progress&) {
        deleterCalled = true;
        return Deleter::Outcome{};
    };
    model->startScan();
    ASSERT_TRUE(gate.arrivedInTime());
    // The gate holds the scan open, so this call arrives while the phase is still scanning.
    model->performDelete();
    EXPECT_EQ(model->phase(), AppModel::Phase::scanning);
    EXPECT_EQ(model->progressMessage(), "Starting the scan…");
    gate.open();
    ASSERT_TRUE(waitIdle(*model));
    EXPECT_FALSE(deleterCalled);
    // The deleter was never reached, so no summary exists.
    EXPECT_FALSE(model->summary());
}

// The search is set after selecting. The deleter still receives every selected item, in list
// order, together with the project roots.
TEST_F(CleanupFlow, HiddenSelectedItemsAreRemovedToo)
{
    CleanItem hidden = item("hidden", 10'000'000);
    hidden.name = "other";
    hidden.detail = "x";
    hidden.urls = {"/srv/x"};
    QList<CleanItem> handed;
    fakes.deleteItems = [&](const QList<CleanItem>& items, Disposal, const QStringList& roots, const Deleter::Progress&) {
        handed = items;
        EXPECT_EQ(roots, QStringList{"/srv/projects"});
        return Deleter::Outcome{{}, {}};
    };
    const auto model = selectedModel({item("a", 20'000'000), hidden});
    model->setProjectRoots({"/srv/projects"});
    model->setSearchText("detail");
    model->performDelete();
    ASSERT_TRUE(waitIdle(*model));
    EXPECT_EQ(ids(handed), (QStringList{"a", "hidden"}));
}

// Sizes that together pass the largest count: the footer's total, the
// selection (the disk bar's and the confirmation's figure) and the freed
// total hold at the largest count instead of wrapping into a negative size.
TEST_F(CleanupFlow, TotalsHoldAtTheLargestCountInsteadOfWrapping)
{
    // Three items of largest/2+1 each overflow qint64 when added up. Totals must clamp at the
    // maximum instead.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    const qint64 huge = largest / 2 + 1;
    const auto model = selectedModel({item("a", huge), item("b", huge), item("c", huge), item("d", 20'000'000)});
    EXPECT_EQ(model->totalBytes(), largest);
    EXPECT_EQ(model->selectedBytes(), largest);
    model->deselectAll();
    model->setSelected(model->items()[0], true);
    model->setSelected(model->items()[3], true);
    // Only "a" and "d" are selected here, and huge + 20,000,000 fits without clamping.
    EXPECT_EQ(model->selectedBytes(), huge + 20'000'000);

    model->selectVisible();
    // "c" is only partly removed: what it shrank is added too.
    fakes.totalSize = [](const QStringList& paths) { return paths == QStringList{"/fixture/c"} ? qint64(1) : 0; };
    deleterRemoving({"a", "b", "d"}, 0);
    model->performDelete();
    ASSERT_TRUE(waitIdle(*model));
    EXPECT_EQ(model->summary()->deletedCount, 3);
    EXPECT_EQ(model->summary()->deletedBytes, largest);
}

TEST_F(CleanupFlow, FreedSoFarCountsPermanentDeletionsAndEmptiedTrashesOnly)
{
    const auto model = makeModel();
    QList<HistoryEntry> entries;
    for (const auto& [bytes, trash, emptied] :
         {std::tuple{1 * GB, false, 0LL}, {2 * GB, true, 0LL}, {3 * GB, false, GB}, {5 * GB, true, 2 * GB}}) {
        HistoryEntry entry;
        entry.date = fakes.now;
        entry.bytes = bytes;
        entry.disposal = trash ? Disposal::toTrash : Disposal::permanently;
        entry.emptiedTrashBytes = emptied;
        entries.append(entry);
    }
    model->setHistory(entries);
    EXPECT_EQ(model->freedSoFar(), 6 * GB);
}

// With the Trash on, what the Trash item frees is freed for good: the summary
// and the history count it as freed and only the rest as moved (it was once
// all counted as moved), also where the Trash item was emptied only in part.
TEST_F(CleanupFlow, WhatTheTrashItemFreesIsCountedAsFreed)
{
    CleanItem trash = item("trash", 3 * GB, Category::trash);
    trash.contentsOnly = true;
    trash.urls = {"/fixture/Trash/files"};
    TrashContents seen;
    seen.entries.append(TrashContents::Entry{"old"});
    trash.removal = RemovalKind::EmptyTrash{seen};
    // What is measured again of the Trash item: its entries and the record of the one it counted.
    const QStringList trashPaths = {"/fixture/Trash/files", "/fixture/Trash/info/old.trashinfo"};
    struct Case {
        const char* what;
        bool toTrash;
        QStringList removed;
        qint64 trashMeasuredAgain;
        qint64 freed;
        qint64 emptied;
    };
    // In the third case only "a" is removed (2 GB). The Trash item measures 1 GB afterwards, so it
    // shrank by 2 GB: 4 GB counted as freed, of which 2 GB came from emptying the Trash.
    const QList<Case> cases{
        {"both, to the Trash", true, {"trash", "a"}, 0, 5 * GB, 3 * GB},
        {"the Trash alone, to the Trash", true, {"trash"}, 0, 3 * GB, 3 * GB},
        {"the Trash in part, to the Trash", true, {"a"}, GB, 4 * GB, 2 * GB},
        {"both, permanently", false, {"trash", "a"}, 0, 5 * GB, 3 * GB},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsStore::setFolderForTesting(home("config-" + QString::number(n++)));
        // c is captured by reference, which works because the lambda is replaced on each iteration
        // before it is used.
        fakes.totalSize = [&](const QStringList& paths) {
            return paths == trashPaths ? c.trashMeasuredAgain : paths == QStringList{"/fixture/a"} ? 2 * GB : 0;
        };
        const auto model = selectedModel({trash, item("a", 2 * GB)});
        model->setMoveToTrash(c.toTrash);
        deleterRemoving(c.removed, 0);
        model->performDelete();
        ASSERT_TRUE(waitIdle(*model));

        const DeleteSummary& summary = *model->summary();
        EXPECT_EQ(summary.deletedBytes, c.freed);
        EXPECT_EQ(summary.emptiedTrashBytes, c.emptied);
        ASSERT_EQ(model->history().size(), 1);
        EXPECT_EQ(model->history().first().bytes, c.freed);
        EXPECT_EQ(model->history().first().emptiedTrashBytes, c.emptied);
        // With the Trash on, only the emptied part counts toward freedSoFar. Permanent deletion
        // counts the whole freed amount.
        EXPECT_EQ(model->freedSoFar(), c.toTrash ? c.emptied : c.freed);
    }
}

}
