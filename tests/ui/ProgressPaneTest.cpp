// The progress pane: spinner or bar, and a message kept to one line.
#include "WidgetTestSupport.h"
#include "ui/kit/ProgressPane.h"

#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

TEST(ProgressPane, OnlyNoFractionShowsTheSpinner)
{
    WidgetTestApp app;
    ProgressPane pane(QStringLiteral("Scanning…"), 0.0);
    pane.resize(800, 600);
    pane.show();
    EXPECT_FALSE(pane.showsSpinner());
    auto* bar = pane.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->width(), 320);

    pane.setFraction(0.5);
    EXPECT_EQ(bar->value(), bar->maximum() / 2);
    pane.setFraction(std::nullopt);
    EXPECT_TRUE(pane.showsSpinner());
    EXPECT_FALSE(bar->isVisible());
}

TEST(ProgressPane, ALongMessageKeepsItsBeginningAndEnd)
{
    WidgetTestApp app;
    const QString message = QStringLiteral("Measuring ~/") + QString(300, 'x') + QStringLiteral("/the end…");
    ProgressPane pane(message, std::nullopt);
    pane.resize(1200, 600);
    pane.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString shown = pane.shownMessage();
    EXPECT_EQ(pane.message(), message);
    EXPECT_NE(shown, message);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Measuring ~/x"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("the end…"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\n'));
}

}

// A reader speaks every change of the focused pane's name: while sizes are
// measured the message changes with each item, hundreds of times a second. The
// name takes the first message at once, then the latest one at a pace that can
// be spoken; the shown message follows every change.
TEST(ProgressPane, ItsNameFollowsTheMessageAtAPaceAReaderCanSpeak)
{
    WidgetTestApp app;
    ProgressPane pane(QStringLiteral("Checking Trash and caches…"), std::nullopt);
    EXPECT_EQ(pane.accessibleName(), "Checking Trash and caches…");
    for (int i = 1; i <= 300; ++i)
        pane.setMessage(QStringLiteral("Measuring sizes (%1 of 300)…").arg(i));
    EXPECT_EQ(pane.message(), "Measuring sizes (300 of 300)…");
    EXPECT_EQ(pane.accessibleName(), "Checking Trash and caches…");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.accessibleName() == "Measuring sizes (300 of 300)…"; }, 5000));
}
