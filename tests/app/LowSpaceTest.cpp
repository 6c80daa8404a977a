#include "AppTestSupport.h"

#include "model/FormatBytes.h"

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
