#include "AppTestSupport.h"

#include "model/FS.h"
#include "model/FormatBytes.h"

#include <QFile>
#include <unistd.h>

#include <QTimer>

namespace {

using namespace AppTest;

class LowSpace : public ModelTest {};

TEST_F(LowSpace, OneNotificationPerEpisodeAroundThresholdAndMargin)
{
    const auto model = makeModel(); // 500 GB free: armed
    model->setLowSpaceAlert(true);
    ASSERT_EQ(model->lowSpaceGB(), 20);

    struct Step {
        qint64 available;
        bool alerts;
        int notifications; // posted so far
        bool latched;
    };
    const QList<Step> steps{
        {19'999'999'999, true, 1, true},  // below 20 GB: one notification
        {19'999'999'999, true, 1, true},  // the next firing at the same level posts nothing
        {20'000'000'000, true, 1, true},  // exactly the threshold is not low; the latch holds
        {22'000'000'000, true, 1, true},  // inside the margin
        {22'000'000'001, true, 1, false}, // above it: re-armed
        {20'000'000'000, true, 1, false},
        {5'000'000'000, false, 1, true},  // alerts off: latched without a notification
        {5'000'000'000, true, 1, true},   // turning them on posts nothing until re-armed
        {30'000'000'000, true, 1, false},
        {0, true, 2, true},
    };
    for (const Step& step : steps) {
        fakes.available = step.available;
        if (model->lowSpaceAlert() != step.alerts)
            model->setLowSpaceAlert(step.alerts);
        model->checkLowSpace();
        EXPECT_EQ(model->disk().available, step.available);
        EXPECT_EQ(fakes.notifier->posted.size(), step.notifications) << step.available;
        EXPECT_EQ(model->lowSpaceNotified(), step.latched) << step.available;
    }
    const RecordingNotifier::Posted& last = fakes.notifier->posted.last();
    EXPECT_EQ(last.identifier, "lowSpace");
    EXPECT_EQ(last.title, "Disk almost full");
    EXPECT_EQ(last.body, "Only Zero KB left. Open Pulvo to free up space.");
}

TEST_F(LowSpace, AVolumeAlreadyLowAtStartGetsOneNotificationPerLaunch)
{
    TestSupport::writeText(SettingsStore::applicationPath(), R"({"lowSpaceAlert": true, "lowSpaceGB": 50})");
    fakes.available = 12'340'000'000;
    L10n::setItalianForTesting(true);
    for (int launch = 1; launch <= 2; ++launch) {
        const auto model = makeModel();
        // Posted once the event loop turns, after the maker of the model is done.
        EXPECT_EQ(fakes.notifier->posted.size(), launch - 1);
        EXPECT_TRUE(waitFor([&] { return model->lowSpaceNotified(); }));
        ASSERT_EQ(fakes.notifier->posted.size(), launch);
    }
    EXPECT_EQ(fakes.notifier->posted.last().title, "Spazio su disco quasi esaurito");
    EXPECT_EQ(fakes.notifier->posted.last().body,
              "Restano " + formatBytes(12'340'000'000) + " liberi. Apri Pulvo per fare spazio.");
}

// Where neither the desktop nor the tray could show the notice, the episode
// stays open and a later check tries again; an outcome that arrives late
// reaches only the episode it was posted for.
TEST_F(LowSpace, AnEpisodeWhoseNoticeNothingCouldShowIsTriedAgain)
{
    auto model = makeModel();
    model->setLowSpaceAlert(true);
    RecordingNotifier& notifier = *fakes.notifier;
    const auto check = [&](qint64 available) {
        fakes.available = available;
        model->checkLowSpace();
    };

    notifier.answer = false;
    check(GB);
    EXPECT_EQ(notifier.posted.size(), 1);
    EXPECT_FALSE(model->lowSpaceNotified());
    check(GB); // the next firing tries again
    EXPECT_EQ(notifier.posted.size(), 2);
    EXPECT_FALSE(model->lowSpaceNotified());
    notifier.answer = true;
    check(GB);
    check(GB);
    EXPECT_EQ(notifier.posted.size(), 3);
    EXPECT_TRUE(model->lowSpaceNotified());

    // An answer that takes its time: the episode counts as handled meanwhile.
    check(30 * GB);
    notifier.answer = std::nullopt;
    check(GB);
    check(GB);
    ASSERT_EQ(notifier.posted.size(), 4);
    EXPECT_TRUE(model->lowSpaceNotified());
    notifier.held.takeFirst()(false);
    EXPECT_FALSE(model->lowSpaceNotified());
    check(GB);
    EXPECT_EQ(notifier.posted.size(), 5);
    EXPECT_TRUE(model->lowSpaceNotified());

    // Its episode ended and another began (alerts off): the late failure changes nothing.
    check(30 * GB);
    model->setLowSpaceAlert(false);
    check(GB);
    EXPECT_TRUE(model->lowSpaceNotified());
    notifier.held.takeFirst()(false);
    EXPECT_TRUE(model->lowSpaceNotified());

    // Nor after the model is gone.
    model->setLowSpaceAlert(true);
    check(30 * GB);
    check(GB);
    ASSERT_EQ(notifier.held.size(), 1);
    model.reset();
    notifier.held.takeFirst()(false);

    // Without any notifier nothing can show it either.
    AppModel::Services services = fakes.services();
    services.notifier = nullptr;
    AppModel bare(services);
    bare.setLowSpaceAlert(true);
    bare.checkLowSpace();
    EXPECT_FALSE(bare.lowSpaceNotified());
    bare.setLowSpaceAlert(false);
    bare.checkLowSpace();
    EXPECT_TRUE(bare.lowSpaceNotified());
}

// A home on a volume of its own (a separate /home): the figures the header
// and the tray show, the low-space check and the free-space gain of a cleanup
// are that volume's, not those of "/".
TEST_F(LowSpace, TheFiguresAreThoseOfTheVolumeThatHoldsTheHome)
{
    TestSupport::makeDir(home("volume"));
    const TestSupport::Mount volume(home("volume"), "tmpfs", "size=8m");
    if (!volume.mounted())
        GTEST_SKIP() << volume.why;
    constexpr qint64 size = 8 * 1024 * 1024;
    TestSupport::makeDir(home("volume/user"));
    FS::Testing::setHome(home("volume/user"));
    TestSupport::writeFile(home("volume/user/Downloads/big.iso"), 2 * 1024 * 1024);

    const DiskInfo disk = DiskInfo::current();
    EXPECT_EQ(disk.name, "Disk"); // a tmpfs has no label
    EXPECT_EQ(disk.total, size);
    EXPECT_EQ(disk.available, size - 2 * 1024 * 1024);

    // The model with the real figures; "/" has room to spare beyond 5 GB.
    AppModel::Services services = fakes.services();
    services.currentDisk = nullptr;
    services.deleteItems = [](const QList<CleanItem>& items, Disposal, const QStringList&, const Deleter::Progress&) {
        Deleter::Outcome outcome;
        for (const CleanItem& item : items) {
            if (::unlink(QFile::encodeName(item.urls.first()).constData()) == 0)
                outcome.deletedIDs.append(item.id);
        }
        return outcome;
    };
    AppModel model(services);
    EXPECT_EQ(model.disk(), disk);
    model.setLowSpaceAlert(true);
    model.setLowSpaceGB(5);
    model.checkLowSpace();
    EXPECT_EQ(model.disk(), disk);
    EXPECT_TRUE(model.lowSpaceNotified());
    ASSERT_EQ(fakes.notifier->posted.size(), 1);
    EXPECT_EQ(fakes.notifier->posted[0].body,
              "Only " + formatBytes(disk.available) + " left. Open Pulvo to free up space.");

    CleanItem download = item("big.iso", 2 * 1024 * 1024, Category::downloads, Safety::review);
    download.id = download.urls.first() = home("volume/user/Downloads/big.iso");
    scanResult(model, fakes, {download});
    model.selectVisible();
    model.performDelete();
    ASSERT_TRUE(waitIdle(model));
    ASSERT_TRUE(model.summary());
    EXPECT_EQ(model.summary()->deletedCount, 1);
    EXPECT_EQ(model.summary()->measuredFreed, 2 * 1024 * 1024);
    EXPECT_EQ(model.disk().available, size);
}

TEST_F(LowSpace, NothingChangesWhileBusy)
{
    const auto model = makeModel();
    model->setLowSpaceAlert(true);
    Gate gate;
    fakes.holdScans(gate);
    model->startScan();
    ASSERT_TRUE(gate.arrivedInTime());
    fakes.available = 1'000'000'000;
    model->checkLowSpace();
    EXPECT_EQ(model->disk().available, 500'000'000'000);
    EXPECT_FALSE(model->lowSpaceNotified());
    EXPECT_TRUE(fakes.notifier->posted.isEmpty());
    gate.open();
    ASSERT_TRUE(waitIdle(*model));
}

TEST_F(LowSpace, AThresholdBeyondTheIntegerRangeIsNeverReached)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    const QList<qint64> thresholds{max, max / 1'000'000'000 + 1, (max - 2'000'000'000) / 1'000'000'000 + 1,
                                   std::numeric_limits<qint64>::min()};
    for (const qint64 gb : thresholds) {
        const auto model = makeModel();
        model->setLowSpaceAlert(true);
        model->setLowSpaceGB(gb);
        fakes.available = 0;
        model->checkLowSpace();
        EXPECT_EQ(model->disk().available, 0); // still refreshed
        EXPECT_FALSE(model->lowSpaceNotified()) << gb;
        EXPECT_FALSE(model->lowSpaceThreshold()) << gb;
    }
    EXPECT_TRUE(fakes.notifier->posted.isEmpty());

    const auto model = makeModel();
    model->setLowSpaceGB((max - 2'000'000'000) / 1'000'000'000);
    EXPECT_TRUE(model->lowSpaceThreshold());
}

TEST_F(LowSpace, TheCheckRepeatsEveryFiveMinutes)
{
    const auto model = makeModel();
    const QList<QTimer*> timers = model->findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers.first()->interval(), 300'000);
    EXPECT_TRUE(timers.first()->isActive());

    fakes.available = 1'000'000'000;
    ASSERT_TRUE(QMetaObject::invokeMethod(timers.first(), "timeout"));
    EXPECT_EQ(model->disk().available, 1'000'000'000);
    EXPECT_TRUE(model->lowSpaceNotified());
}

}
