/*
 * Exercises how AppModel runs a scan on another thread, relays its progress, stores its result,
 * and derives filtered, grouped, sorted and selected views from the stored items. Each test builds
 * a model with makeModel and sets the scan or delete body through fakes. A Gate holds that body
 * mid-run, so the model can be inspected while it is busy, and waitIdle waits for it to end.
 * scanResult runs a whole scan with given items in one call. A scan uses the settings in force
 * when it starts, and reports or results from a scan that is no longer the current one never reach
 * the model.
 */
#include "AppTestSupport.h"

#include "app/ItemFilter.h"

#include "walk/StopRequest.h"

#include <QSignalSpy>
#include <QThread>
#include <thread>

namespace {

using namespace AppTest;

// Adds nothing of its own: every test uses what ModelTest provides, such as makeModel, fakes, home
// and stored.
class ScanFlow : public ModelTest {};

// The options handed to the scan are fixed when startScan runs, so a setter called while the scan
// is held must not reach it.
TEST_F(ScanFlow, ScanRunsWithTheSettingsOfItsStartAndStoresItsResult)
{
    // Only the code folder exists under home, so it is the single project root the scan receives.
    TestSupport::makeDir(home("code"));
    const auto model = makeModel();
    // Given in megabytes, it reaches the scan in bytes with decimal units: 250 becomes
    // 250'000'000, as checked below.
    model->setLargeThresholdMB(250);
    model->setDownloadsDays(30);
    model->setTempDays(7);
    model->setWholeHome(false);

    Gate gate;
    ScanOptions seen;
    // The scan body records its options, reports half progress, then blocks on the gate. Its
    // result holds two items, one warning and a true flag, which the model later exposes through
    // needsFullDiskAccess.
    fakes.scan = [&](const ScanOptions& options, const Scanner::Report& report) {
        seen = options;
        report("Halfway…", 0.5);
        gate.wait();
        return ScanResult{{item("a", 10'000'000), item("b", 20'000'000)}, {"a warning"}, true};
    };
    model->startScan();
    // startScan sets the phase and the opening message itself, and clears the fraction before any
    // report arrives.
    EXPECT_EQ(model->phase(), AppModel::Phase::scanning);
    EXPECT_EQ(model->progressMessage(), "Starting the scan…");
    EXPECT_FALSE(model->progressFraction());
    // Waits until the scan body has reached the gate, so its options are already captured before
    // the setter below runs.
    ASSERT_TRUE(gate.arrivedInTime());
    model->setLargeThresholdMB(5000); // too late for this scan
    // The report is made on the scan's thread and only shows up once the model has applied it, so
    // the test polls for it rather than checking at once.
    ASSERT_TRUE(waitFor([&] { return model->progressFraction() == 0.5; }));
    EXPECT_EQ(model->progressMessage(), "Halfway…");
    // Set while the scan is held, this available space is what disk() reports afterwards, so the
    // model reads disk space again when the scan ends.
    fakes.available = 400'000'000'000;
    gate.open();
    ASSERT_TRUE(waitIdle(*model));

    EXPECT_EQ(seen.projectRoots, QStringList{home("code")});
    EXPECT_EQ(seen.largeFileThreshold, 250'000'000);
    EXPECT_EQ(seen.oldDownloadsDays, 30);
    EXPECT_EQ(seen.tempMinAgeDays, 7);
    EXPECT_FALSE(seen.wholeHome);
    // The options also carry the access state the model held at the start of the scan.
    EXPECT_TRUE(seen.fullDiskAccess);

    // Items, warnings and the access flag all come from the ScanResult returned by the body above.
    EXPECT_EQ(ids(model->items()), (QStringList{"a", "b"}));
    EXPECT_EQ(model->warnings(), QStringList{"a warning"});
    EXPECT_TRUE(model->needsFullDiskAccess());
    EXPECT_TRUE(model->hasScanned());
    EXPECT_TRUE(model->selection().isEmpty()); // a scan never selects
    EXPECT_EQ(model->disk().available, 400'000'000'000);
    EXPECT_EQ(model->progressMessage(), "Halfway…"); // left as the last report set it
}

// Runs two rounds, first with a delete held and then with a scan held; in each, a second startScan
// must leave state and signals untouched.
TEST_F(ScanFlow, StartScanWhileScanningOrDeletingChangesNothing)
{
    const auto model = makeModel();
    scanResult(*model, fakes, {item("a", 10'000'000)});
    model->setSelected(model->items().first(), true);

    // A new Gate for each round; both bodies capture the pointer, so they always wait on the
    // current one.
    std::unique_ptr<Gate> gate;
    fakes.scan = [&gate](const ScanOptions&, const Scanner::Report&) {
        gate->wait();
        return ScanResult{};
    };
    fakes.deleteItems = [&gate](const QList<CleanItem>&, Disposal, const QStringList&, const Deleter::Progress&) {
        gate->wait();
        return Deleter::Outcome{}; // nothing removed: the item stays for the next round
    };
    for (const AppModel::Phase busy : {AppModel::Phase::deleting, AppModel::Phase::scanning}) {
        gate = std::make_unique<Gate>();
        // Access is granted before the held operation starts, so its start records true.
        fakes.fullDiskAccess = true;
        if (busy == AppModel::Phase::scanning)
            model->startScan();
        else
            model->performDelete();
        ASSERT_TRUE(gate->arrivedInTime());
        // Snapshot of what a second start would change: the scan count, the message and the items.
        const int scans = fakes.scans;
        const QString message = model->progressMessage();
        const QList<CleanItem> items = model->items();
        fakes.fullDiskAccess = false; // a start would probe it again

        // The spies catch any emission from the ignored start, even one that would set a value to
        // the value it already has.
        QSignalSpy anyPhase(model.get(), &AppModel::phaseChanged);
        QSignalSpy anyMessage(model.get(), &AppModel::progressMessageChanged);
        QSignalSpy anyFraction(model.get(), &AppModel::progressFractionChanged);
        model->startScan();
        // Lets anything the ignored call queued run before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(model->phase(), busy);
        // Still true although access is now denied, which shows the ignored start did not probe
        // access again.
        EXPECT_TRUE(model->fullDiskAccess());
        EXPECT_EQ(fakes.scans, scans);
        EXPECT_EQ(model->progressMessage(), message);
        EXPECT_EQ(model->items(), items);
        EXPECT_EQ(anyPhase.count(), 0);
        EXPECT_EQ(anyMessage.count(), 0);
        EXPECT_EQ(anyFraction.count(), 0);
        // Releases the held operation and waits, so the next round starts from idle.
        gate->open();
        ASSERT_TRUE(waitIdle(*model));
    }
}

// A report function kept from an earlier scan must not change the model, whether no scan is
// running or a newer one is.
TEST_F(ScanFlow, ProgressOfAnEarlierScanIsDropped)
{
    const auto model = makeModel();
    Scanner::Report firstReport;
    fakes.scan = [&](const ScanOptions&, const Scanner::Report& report) {
        // Keeps a copy of the report function so it can be called after its scan has ended.
        firstReport = report;
        report("Scanning the caches…", 0.25);
        return ScanResult{};
    };
    model->startScan();
    ASSERT_TRUE(waitIdle(*model));
    // The single report of the finished scan was applied, so the message stays as it left it.
    EXPECT_EQ(model->progressMessage(), "Scanning the caches…");

    // A late report from another thread, after the scan ended: dropped.
    std::thread([&] { firstReport("Late…", 0.9); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->progressMessage(), "Scanning the caches…");

    // The same late report while a newer scan runs: dropped as well.
    Gate gate;
    // Keeps the new scan running while the stale report arrives.
    fakes.holdScans(gate);
    model->startScan();
    ASSERT_TRUE(gate.arrivedInTime());
    // Made from another thread like a real report, so it takes the same cross-thread path as a
    // live one.
    std::thread([&] { firstReport("Late…", 0.9); }).join();
    QCoreApplication::processEvents();
    // Still the text startScan set, with no fraction: the stale report was discarded, not applied.
    EXPECT_EQ(model->progressMessage(), "Starting the scan…");
    EXPECT_FALSE(model->progressFraction());
    gate.open();
    ASSERT_TRUE(waitIdle(*model));
}

// A selection survives a rescan by id: a is found again with a new size and stays ticked, c is
// gone so its tick goes, and the new d is not ticked.
TEST_F(ScanFlow, SelectionAfterARescanKeepsOnlyItemsFoundAgain)
{
    const auto model = makeModel();
    scanResult(*model, fakes, {item("a", 10'000'000), item("b", 10'000'000), item("c", 10'000'000)});
    model->setItemsSelected({model->items()[0], model->items()[2]}, true);
    scanResult(*model, fakes, {item("a", 12'000'000), item("b", 10'000'000), item("d", 10'000'000)});
    EXPECT_EQ(sorted(model->selection()), QStringList{"a"});
}

// Ignoring an item removes it and its tick at once, keeps it out of a rescan that still finds it,
// and stores the id with its name until it is unignored.
TEST_F(ScanFlow, IgnoredItemsLeaveNowAndStayOutOfLaterScans)
{
    const auto model = makeModel();
    // b is the only logs item, so ignoring it must also remove the logs group.
    const QList<CleanItem> found{item("a", 10'000'000), item("b", 10'000'000, Category::logs)};
    scanResult(*model, fakes, found);
    model->selectVisible();

    Gate gate;
    // The held rescan returns both items again, b included, so the ignore list has to filter
    // results that arrive after the ignore.
    fakes.holdScans(gate, found);
    model->startScan();
    ASSERT_TRUE(gate.arrivedInTime());
    model->ignore(model->items()[1]); // the only item of its category, while the rescan runs
    EXPECT_EQ(ids(model->items()), QStringList{"a"});
    EXPECT_EQ(sorted(model->selection()), QStringList{"a"});
    gate.open();
    ASSERT_TRUE(waitIdle(*model));
    EXPECT_EQ(ids(model->items()), QStringList{"a"});
    // A single group is left, for a's category, although the rescan returned b.
    EXPECT_EQ(model->groups().size(), 1);
    // The ignore list is stored under ignored, and the name shown for each ignored id under
    // ignoredNames.
    EXPECT_EQ(stored()->value("ignored").toStringList(), QStringList{"b"});
    EXPECT_EQ(stored()->value("ignoredNames").toMap().value("b").toString(), "b");

    // Unignoring clears both stored keys and both in-memory lists, but b only comes back with the
    // next scan.
    model->unignore("b");
    EXPECT_TRUE(model->ignored().isEmpty());
    EXPECT_TRUE(model->ignoredNames().isEmpty());
    EXPECT_TRUE(stored()->value("ignored").toStringList().isEmpty());
    EXPECT_TRUE(stored()->value("ignoredNames").toMap().isEmpty());
    EXPECT_EQ(ids(model->items()), QStringList{"a"}); // back only at the next scan
    scanResult(*model, fakes, found);
    EXPECT_EQ(ids(model->items()), (QStringList{"a", "b"}));
}

// The search text is trimmed and matched without regard to case against the name, the detail and
// the paths; the minimum age keeps only dated items strictly older than the cut-off.
TEST_F(ScanFlow, FilterBySearchTextAndMinimumAge)
{
    const QDateTime now = fakes.now;
    // Exactly 30 days old at fakes.now, while byPath is one second older. This pair pins the
    // strict rule: with 30 days only path passes, with 29 both do.
    CleanItem upper = item("upper", 1, Category::logs, Safety::regenerable, now.addSecs(-30 * 86400));
    upper.name = "Xcode CACHES";
    CleanItem byPath = item("path", 1, Category::logs, Safety::regenerable, now.addSecs(-30 * 86400 - 1));
    byPath.urls = {"/srv/Builds/out"};
    CleanItem byDetail = item("detail", 1);
    // Matches caches only through its detail text.
    byDetail.detail = "Safe to remove: CACHES of old runs";
    CleanItem again = item("again", 1);
    // The name starts with aaab, so the query AAB must match after a false start on the first a.
    // It ends in a non-ASCII word, which tests case folding beyond ASCII.
    again.name = QString::fromUtf8("aaab Ärger");
    const QList<CleanItem> items{upper, byPath, byDetail, again};

    struct Case {
        QString query;
        int minAgeDays;
        QStringList expected;
    };
    // Undated items pass only when no age applies, and a negative age counts as no age.
    const QList<Case> cases{
        {"", 0, {"upper", "path", "detail", "again"}},     // undated items shown without an age filter
        {" \t ", 0, {"upper", "path", "detail", "again"}}, // blanks only: no filter
        {"caches", 0, {"upper", "detail"}},                // name and detail, case ignored
        {"BUILDS", 0, {"path"}},                           // the removal text
        {"  Xcode ", 0, {"upper"}},
        {"", 30, {"path"}},                                // strictly older than the cut-off
        {"", 29, {"upper", "path"}},
        {"caches", 30, {}},
        {"", -1, {"upper", "path", "detail", "again"}},
        {"AAB", 0, {"again"}},                 // found after a false start on the same letter
        {"aaaab", 0, {}},
        {QString::fromUtf8("ÄRGER"), 0, {"again"}}, // beyond ASCII, at the very end
        {"rgerx", 0, {}},
    };
    const auto model = makeModel();
    scanResult(*model, fakes, items);
    for (const Case& c : cases) {
        model->setSearchText(c.query);
        model->setMinAgeDays(c.minAgeDays);
        // The query and age follow a failure so the failing case can be told apart.
        EXPECT_EQ(ids(model->visibleItems()), c.expected) << c.query.toStdString() << " " << c.minAgeDays;
    }

    model->setSearchText({});
    model->setMinAgeDays(0);
    // isFiltering is false for blank text with age 0 and becomes true as soon as an age applies.
    EXPECT_FALSE(model->isFiltering());
    model->setSearchText(" \t");
    EXPECT_FALSE(model->isFiltering());
    model->setMinAgeDays(1);
    EXPECT_TRUE(model->isFiltering());
}

// Groups are ordered by the total size of their visible items. Within a group, items follow the
// chosen sort order, and equal keys keep the scan's order.
TEST_F(ScanFlow, GroupsAreOrderedByTotalAndItemsBySortOrder)
{
    // Only two items are dated; f9 has no date, so the date order puts it last.
    const QDateTime y2019(QDate(2019, 6, 1), QTime(0, 0), Qt::UTC);
    const QDateTime y2020(QDate(2020, 6, 1), QTime(0, 0), Qt::UTC);
    CleanItem file10 = item("f10", 2'000'000'000, Category::logs, Safety::regenerable, y2020);
    file10.name = "file 10";
    CleanItem file9 = item("f9", 2'000'000'000, Category::logs);
    file9.name = "File 9";
    CleanItem alpha = item("alpha", 1'000'000'000, Category::logs, Safety::regenerable, y2019);
    alpha.name = QString::fromUtf8("Éclair");
    CleanItem zeta = item("zeta", 7'000'000'000, Category::docker);
    zeta.name = "zeta";
    // The largest item, and none of its name, detail or path contains the word detail, so the
    // search below drops the whole temp group.
    CleanItem hidden = item("hidden", 9'000'000'000, Category::temp);
    hidden.name = "secret";
    hidden.detail = "other text";
    hidden.urls = {"/srv/x"};

    const auto model = makeModel();
    scanResult(*model, fakes, {file10, file9, alpha, zeta, hidden});
    // Unfiltered there are three groups, and temp comes first since its 9 GB is the largest total.
    EXPECT_EQ(model->groups().size(), 3);
    EXPECT_EQ(model->groups().first().category, Category::temp);

    model->setSearchText("detail"); // the 9 GB item does not match: its category has no group
    // The logs total is 2 + 2 + 1 = 5 GB, below docker's single 7 GB item.
    const QList<ItemGroup> groups = model->groups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].category, Category::docker); // 7 GB before 5 GB
    EXPECT_EQ(groups[1].category, Category::logs);

    // Size: equal sizes keep the scan's order.
    EXPECT_EQ(ids(groups[1].items), (QStringList{"f10", "f9", "alpha"}));
    // Under name order, Éclair sorts as an E word, and the numbers in File 9 and file 10 compare
    // by value.
    model->setSortOrder(SortOrder::name); // case and accents ignored, 9 before 10
    EXPECT_EQ(ids(model->groups()[1].items), (QStringList{"alpha", "f9", "f10"}));
    model->setSortOrder(SortOrder::date); // older first, undated last
    EXPECT_EQ(ids(model->groups()[1].items), (QStringList{"alpha", "f10", "f9"}));
}

// The visible list and the groups are built once per change of items, text, age or clock crossing,
// and the result must match a fresh ItemFilter pass over the same inputs.
TEST_F(ScanFlow, TheDerivedListsAreMadeOncePerChangeAndAnswerAsAFreshPassWould)
{
    const QDateTime start = fakes.now;
    // Ten seconds short of 30 days old at the start.
    const CleanItem ageing = item("ageing", 1'000'000, Category::logs, Safety::regenerable, start.addSecs(-30 * 86400 + 10));
    const CleanItem old = item("old", 2'000'000, Category::logs, Safety::regenerable, start.addDays(-400));
    const CleanItem other = item("other", 5'000'000, Category::trash, Safety::regenerable, start.addDays(-400));
    const auto model = makeModel();
    scanResult(*model, fakes, {ageing, old, other});
    // A new ItemFilter over the model's current items, text and age, using the clock in fakes. It
    // is the reference the cached list must match.
    const auto fresh = [&] {
        return ids(ItemFilter().apply(model->items(), model->searchText(), model->minAgeDays(), [this] { return fakes.now; }));
    };

    model->setMinAgeDays(30);
    // filterPasses counts filter runs. Reading it first lets the test measure how many runs the
    // reads below cost.
    quint64 passes = model->filterPasses();
    EXPECT_EQ(ids(model->visibleItems()), (QStringList{"old", "other"}));
    EXPECT_EQ(model->groups().size(), 2);
    EXPECT_EQ(ids(model->visibleItems()), fresh());
    EXPECT_EQ(model->filterPasses(), passes + 1); // the groups and a second read share the pass

    // The clock moves on: the item comes through once it is strictly older
    // than the cut-off, and not a pass earlier.
    fakes.now = start.addSecs(10);
    // At +10 s the item is exactly 30 days old, not older, so the list is unchanged and the cached
    // pass is still used.
    EXPECT_EQ(ids(model->visibleItems()), fresh());
    EXPECT_EQ(model->filterPasses(), passes + 1);
    // One second past the cut-off the item appears. In the logs group it comes after old under
    // size order, 1 MB after 2 MB.
    fakes.now = start.addSecs(11);
    EXPECT_EQ(ids(model->visibleItems()), (QStringList{"ageing", "old", "other"}));
    EXPECT_EQ(ids(model->groups()[1].items), (QStringList{"old", "ageing"}));
    fakes.now = start; // a clock set back
    EXPECT_EQ(ids(model->visibleItems()), fresh());
    // The cache follows the clock backwards too: ageing leaves the logs group again.
    EXPECT_EQ(ids(model->groups()[1].items), QStringList{"old"});

    // Matched without regard to case against the name old.
    model->setSearchText("OLD");
    EXPECT_EQ(ids(model->visibleItems()), QStringList{"old"});
    model->setSortOrder(SortOrder::name);
    passes = model->filterPasses();
    EXPECT_EQ(ids(model->groups().first().items), QStringList{"old"});
    EXPECT_EQ(model->filterPasses(), passes); // a new order regroups without filtering again

    CleanItem renamed = old;
    renamed.name = "renamed";
    // The rescan renames old, and the cached list for the query OLD is rebuilt over the new items.
    scanResult(*model, fakes, {renamed, other});
    EXPECT_EQ(ids(model->visibleItems()), fresh()); // "old" still matches by its path and detail
    model->setSearchText("renamed");
    // The new name matches, and the id is still old since only the name changed.
    EXPECT_EQ(ids(model->visibleItems()), QStringList{"old"});
    model->setMinAgeDays(0);
    model->setSearchText("");
    EXPECT_EQ(ids(model->visibleItems()), (QStringList{"old", "other"}));
}

// selectionTurned lists the ids whose tick the last change flipped, and selectionChanged fires
// only when at least one flipped.
TEST_F(ScanFlow, EachChangeOfTheSelectionNamesTheIdsItTurned)
{
    const CleanItem a = item("a", 1'000'000), b = item("b", 2'000'000), c = item("c", 3'000'000);
    const auto model = makeModel();
    scanResult(*model, fakes, {a, b, c});
    QSignalSpy changed(model.get(), &AppModel::selectionChanged);
    const auto turned = [&model] {
        QStringList ids = model->selectionTurned();
        ids.sort();
        return ids;
    };

    model->setSelected(a, true);
    EXPECT_EQ(turned(), QStringList{"a"});
    // b is listed twice and a was already ticked, so only b turns, once.
    model->setItemsSelected({a, b, b}, true);
    EXPECT_EQ(turned(), QStringList{"b"}); // each once, and not what was ticked already
    model->setItemsSelected({a, a}, true);
    // Still the two emissions from the calls above: ticking items that are all ticked emits
    // nothing.
    EXPECT_EQ(changed.count(), 2); // nothing turned: no change
    // a is unticked once although listed twice, and c, never ticked, does not turn.
    model->setItemsSelected({a, a, c}, false);
    EXPECT_EQ(turned(), QStringList{"a"});
    model->selectVisible();
    // b was still ticked, so selectVisible turns only a and c.
    EXPECT_EQ(turned(), (QStringList{"a", "c"}));
    model->ignore(c);
    // Ignoring a ticked item also unticks it.
    EXPECT_EQ(turned(), QStringList{"c"});
    scanResult(*model, fakes, {a}); // "b" is gone
    // A rescan without b drops its tick and reports b as turned.
    EXPECT_EQ(turned(), QStringList{"b"});
    model->deselectAll();
    EXPECT_EQ(turned(), QStringList{"a"});
    EXPECT_TRUE(model->selection().isEmpty());
    // Seven emissions, one for each call above that turned something; the call that turned nothing
    // emitted none.
    EXPECT_EQ(changed.count(), 7);
}

// The bulk operations act on the visible items only, while counts and byte totals cover every
// ticked item, hidden ones included.
TEST_F(ScanFlow, SelectionOperations)
{
    CleanItem review = item("review", 10'000'000, Category::downloads, Safety::review);
    // Its size is not known, and it adds 0 bytes to the totals below.
    CleanItem unknown = item("unknown", 0);
    unknown.sizeKnown = false;
    CleanItem cache = item("cache", 30'000'000);
    CleanItem hidden = item("hidden", 40'000'000);
    hidden.name = "other";
    hidden.detail = "x";
    hidden.urls = {"/srv/x"};
    const auto model = makeModel();
    scanResult(*model, fakes, {review, unknown, cache, hidden});

    model->setSelected(review, true);
    model->setSearchText("detail"); // hides "other"
    // Adds cache but not unknown, whose size is not known, nor other, hidden by the search. review
    // stays only because it was ticked by hand.
    model->selectRegenerable();
    EXPECT_EQ(sorted(model->selection()), (QStringList{"cache", "review"}));
    model->selectVisible();
    // Takes every visible item whatever its safety or size, still not the hidden one.
    EXPECT_EQ(sorted(model->selection()), (QStringList{"cache", "review", "unknown"}));

    model->setSearchText("");
    model->setSelected(hidden, true);
    model->setSearchText("cache");
    // Hidden but selected items still count.
    EXPECT_EQ(ids(model->selectedItems()), (QStringList{"review", "unknown", "cache", "hidden"}));
    // The sum is 10 + 0 + 30 + 40 MB = 80'000'000; the hidden item counts.
    EXPECT_EQ(model->selectedBytes(), 80'000'000);
    // Equal to the selected bytes, since every item is ticked here.
    EXPECT_EQ(model->totalBytes(), 80'000'000);

    model->setItemsSelected({review, cache}, false);
    EXPECT_EQ(sorted(model->selection()), (QStringList{"hidden", "unknown"}));
    model->deselectAll();
    EXPECT_TRUE(model->selection().isEmpty());

    // Each call flips a category's membership: logs twice cancels out, and temp once remains.
    model->toggleCollapsed(Category::logs);
    model->toggleCollapsed(Category::temp);
    model->toggleCollapsed(Category::logs);
    EXPECT_EQ(model->collapsed(), QSet<Category>{Category::temp});
}

// A refresh that finds access granted starts a scan only once a scan has already run. Before that,
// it only records the new state.
TEST_F(ScanFlow, GrantedAccessStartsAScanOnlyAfterAnEarlierScan)
{
    // Access is denied while the model starts and granted afterwards, so the refresh below sees a
    // change with no scan run yet.
    fakes.fullDiskAccess = false;
    const auto model = makeModel();
    fakes.fullDiskAccess = true;
    model->refreshFullDiskAccess();
    EXPECT_TRUE(model->fullDiskAccess());
    EXPECT_EQ(model->phase(), AppModel::Phase::idle);
    EXPECT_EQ(fakes.scans, 0);

    scanResult(*model, fakes, {});
    fakes.fullDiskAccess = false;
    model->refreshFullDiskAccess(); // a loss starts nothing
    EXPECT_EQ(model->phase(), AppModel::Phase::idle);
    fakes.fullDiskAccess = true;
    // Access regained after a finished scan starts a new one.
    model->refreshFullDiskAccess();
    EXPECT_EQ(model->phase(), AppModel::Phase::scanning);
    ASSERT_TRUE(waitIdle(*model));
    // Two scans: the one scanResult ran and the one the refresh started.
    EXPECT_EQ(fakes.scans, 2);
}

// Destroying the model while a scan runs blocks until the scan body returns. The last report and
// partial result of that scan are never applied.
TEST_F(ScanFlow, QuittingDuringAScanWaitsForItAndDropsItsResult)
{
    Gate gate;
    fakes.scan = [&gate](const ScanOptions&, const Scanner::Report& report) {
        gate.wait();
        // Like the real walks: back soon after the stop request, with partial results.
        while (!StopRequest::raised())
            QThread::yieldCurrentThread();
        report("Stopped…", 1.0);
        return ScanResult{{item("partial", 10'000'000)}, {}, false};
    };
    auto model = makeModel();
    model->startScan();
    // Opened before the body reaches it, so the body's wait passes straight through.
    gate.open();
    ASSERT_TRUE(gate.arrivedInTime());
    // The body loops until this process-wide request is raised, which stands in for a stop request
    // during a walk.
    StopRequest::raise();
    model.reset(); // waits for the scan; its report and result are never applied
    QCoreApplication::processEvents();
    // The stop request is static, so it is cleared here for the tests that follow.
    StopRequest::resetForTesting();
    EXPECT_EQ(fakes.scans, 1);
}

// The sort orders come in a fixed list, and each survives a round trip through its raw value.
TEST_F(ScanFlow, SortOrderCases)
{
    EXPECT_EQ(SortOrderInfo::allCases(), (QList<SortOrder>{SortOrder::size, SortOrder::name, SortOrder::date}));
    for (SortOrder order : SortOrderInfo::allCases())
        EXPECT_EQ(SortOrderInfo::fromRawValue(SortOrderInfo::rawValue(order)), order);
    // A text that is no raw value gives an empty result, not a default order.
    EXPECT_FALSE(SortOrderInfo::fromRawValue("Size"));
    EXPECT_EQ(SortOrderInfo::label(SortOrder::date), "Date");
    // Labels follow the language switch at once.
    L10n::setItalianForTesting(true);
    EXPECT_EQ(SortOrderInfo::label(SortOrder::size), "Dimensione");
}

}
