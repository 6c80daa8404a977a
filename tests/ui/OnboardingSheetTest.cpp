// The onboarding sheet follows the access it polls for and finishes the
// onboarding with either of its closing buttons.
#include "SheetTestSupport.h"
#include "ui/sheets/OnboardingSheet.h"

#include <QPushButton>
#include <QTest>

namespace {

using AppTest::waitFor;

// Each test sets fakes.fullDiskAccess before calling makeModel, so the model starts with the
// access state the test wants. Only then does it open a sheet on that model.
class OnboardingSheetTest : public SheetTest {
protected:
    // The poll runs every 20 ms, so a change to fakes.fullDiskAccess shows on the sheet within a
    // few of waitFor's checks. The sheet has no parent, and the caller owns it through the
    // returned pointer.
    std::unique_ptr<OnboardingSheet> openSheet(AppModel& model)
    {
        auto sheet = std::make_unique<OnboardingSheet>(model, nullptr);
        sheet->setPollInterval(std::chrono::milliseconds(20));
        sheet->show();
        return sheet;
    }

    // Returns null both when no button has this text and when the button exists but is not
    // visible. The tests use that to tell which form of the sheet is showing.
    QPushButton* shownButton(const QWidget& sheet, const QString& text)
    {
        QPushButton* found = button<QPushButton>(sheet, text);
        return found && found->isVisible() ? found : nullptr;
    }
};

TEST_F(OnboardingSheetTest, ThePollTurnsTheSheetIntoItsGrantedFormWhenAccessAppears)
{
    // Without access, the sheet polls and offers the three not-granted buttons, but not Continue.
    fakes.fullDiskAccess = false;
    auto model = makeModel();
    auto sheet = openSheet(*model);
    EXPECT_TRUE(sheet->isPolling());
    EXPECT_NE(shownButton(*sheet, "Open System Settings"), nullptr);
    EXPECT_NE(shownButton(*sheet, "Later"), nullptr);
    EXPECT_NE(shownButton(*sheet, "Relaunch Pulvo"), nullptr);
    EXPECT_EQ(shownButton(*sheet, "Continue"), nullptr);
    // Kept so the test can check that the granted form is shorter than this one.
    const int notGrantedHeight = sheet->height();

    // Only the fake changes here and nothing calls refreshFullDiskAccess, so the switch to the
    // granted form can only come from the sheet's own polling.
    fakes.fullDiskAccess = true;
    ASSERT_TRUE(waitFor([&] { return shownButton(*sheet, "Continue") != nullptr; }));
    EXPECT_EQ(shownButton(*sheet, "Open System Settings"), nullptr);
    EXPECT_EQ(shownButton(*sheet, "Later"), nullptr);
    EXPECT_EQ(shownButton(*sheet, "Relaunch Pulvo"), nullptr);
    EXPECT_EQ(sheet->width(), 540);
    EXPECT_LT(sheet->height(), notGrantedHeight);
    // Access seen: no scan starts, since none has run yet.
    EXPECT_EQ(fakes.scans, 0);

    // Hiding the sheet is what stops the polling.
    sheet->hide();
    EXPECT_FALSE(sheet->isPolling());
}

TEST_F(OnboardingSheetTest, OpenSystemSettingsAndContinueAreTheProminentButtons)
{
    fakes.fullDiskAccess = false;
    auto model = makeModel();
    auto sheet = openSheet(*model);
    // Samples the pixel 6 px in from the left, halfway down. The button counts as filled when that
    // pixel's saturation is above 100 (of 255) and its hue lies within 8 degrees of the palette's
    // highlight. For example, a highlight hue of 211 and a fill hue of 215 differ by 4, which
    // passes.
    const auto filledWithTheAccent = [&sheet](QPushButton* button) {
        // The fill at the button's left end: the accent's hue (a little lighter under the pointer).
        const QImage picture = button->grab().toImage();
        const QColor fill = picture.pixelColor(6, picture.height() / 2);
        const QColor accent = sheet->palette().color(QPalette::Highlight);
        return fill.hsvSaturation() > 100 && std::abs(fill.hsvHue() - accent.hsvHue()) < 8;
    };
    // Checked before access appears, while both plain buttons are shown. The streamed text names
    // the button that failed.
    for (const char* plain : {"Later", "Relaunch Pulvo"})
        EXPECT_FALSE(filledWithTheAccent(shownButton(*sheet, plain))) << plain;
    EXPECT_TRUE(filledWithTheAccent(shownButton(*sheet, "Open System Settings")));
    fakes.fullDiskAccess = true;
    ASSERT_TRUE(waitFor([&] { return shownButton(*sheet, "Continue") != nullptr; }));
    EXPECT_TRUE(filledWithTheAccent(shownButton(*sheet, "Continue")));
}

TEST_F(OnboardingSheetTest, ReturnOpensTheSettingsPageWhileNotGrantedAndFinishesOnceGranted)
{
    fakes.fullDiskAccess = false;
    auto model = makeModel();
    auto sheet = openSheet(*model);
    EXPECT_TRUE(button<QPushButton>(*sheet, "Open System Settings")->isDefault());
    // Return activates the default button, which opens the settings page.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    // The settings page does not close the sheet or finish anything.
    EXPECT_TRUE(sheet->isVisible());
    // Onboarding is still pending after the settings page opens.
    EXPECT_TRUE(model->showOnboarding());

    fakes.fullDiskAccess = true;
    // The refresh is called directly instead of waiting for a poll, so Continue becomes the
    // default button before the next line checks it.
    model->refreshFullDiskAccess();
    EXPECT_TRUE(button<QPushButton>(*sheet, "Continue")->isDefault());
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(model->showOnboarding());
    // A fresh settings reader sees the finished flag, so the flag was written to the store and not
    // only kept in the model.
    EXPECT_TRUE(stored()->value(QStringLiteral("onboardingDone")).toBool());
}

TEST_F(OnboardingSheetTest, LaterFinishesTheOnboardingForGood)
{
    fakes.fullDiskAccess = false;
    auto model = makeModel();
    ASSERT_TRUE(model->showOnboarding());
    auto sheet = openSheet(*model);
    QTest::mouseClick(button(*sheet, "Later"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(model->showOnboarding());
    // The next start does not ask again.
    model.reset();
    // A new model reads the stored flag and does not show onboarding again.
    EXPECT_FALSE(makeModel()->showOnboarding());
}

TEST_F(OnboardingSheetTest, RelaunchIsOfferedExceptDuringACleanup)
{
    fakes.fullDiskAccess = false;
    // This gate is held by the fake deletion and keeps the model in the deleting phase until the
    // test opens it.
    AppTest::Gate gate;
    fakes.deleteItems = [&gate](const QList<CleanItem>&, Disposal, const QStringList&, const Deleter::Progress&) {
        gate.wait();
        return Deleter::Outcome{};
    };
    auto model = makeModel();
    auto sheet = openSheet(*model);
    int relaunches = 0;
    QObject::connect(sheet.get(), &OnboardingSheet::relaunchRequested, [&] { ++relaunches; });
    QAbstractButton* relaunch = button(*sheet, "Relaunch Pulvo");
    QTest::mouseClick(relaunch, Qt::LeftButton);
    EXPECT_EQ(relaunches, 1);

    // One 10 MB item is found, selected and handed to deletion, which then waits at the gate.
    AppTest::scanResult(*model, fakes, {AppTest::item(QStringLiteral("a"), 10'000'000)});
    model->setSelected(model->items().first(), true);
    model->performDelete();
    // Asserted so that the disabled check below really happens during the cleanup.
    ASSERT_EQ(model->phase(), AppModel::Phase::deleting);
    EXPECT_FALSE(relaunch->isEnabled());
    // click() on a disabled button does nothing, so the relaunch count stays at 1.
    relaunch->click();
    EXPECT_EQ(relaunches, 1);
    // Once the deletion returns and the model is idle, relaunch is offered again.
    gate.open();
    ASSERT_TRUE(AppTest::waitIdle(*model));
    EXPECT_TRUE(relaunch->isEnabled());
}

}
