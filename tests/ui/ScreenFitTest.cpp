// Every window and sheet opens within the screen's available geometry, on
// small screens and at the scales desktops use, keeping its usual size where
// the screen has room for it.
#include "SheetTestSupport.h"
#include "ui/main/MainWindow.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/help/GuideView.h"
#include "ui/shell/PulvoApp.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using AppTest::waitFor;

struct Screen {
    const char* name;
    QSize pixels;
    double scale;
};

void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.name;
}

// The offscreen platform with one screen of the given size in device pixels,
// at the given scale; set before the application is made.
class ScreenSetting {
protected:
    explicit ScreenSetting(const Screen& screen)
    {
        const QString config = folder_.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2,
                                          "logicalDpi": 96}]})")
                           .arg(screen.pixels.width())
                           .arg(screen.pixels.height())
                           .toUtf8());
        }
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
        qputenv("QT_SCALE_FACTOR", QByteArray::number(screen.scale));
    }

private:
    QTemporaryDir folder_;
};

class ScreenFitTest : public ::testing::WithParamInterface<Screen>, public ScreenSetting, public SheetTest {
protected:
    ScreenFitTest() : ScreenSetting(GetParam()) {}
    ~ScreenFitTest() override
    {
        if (app_)
            app_->shutDown();
    }

    PulvoApp& startApp()
    {
        AppModel::Services services = fakes.services();
        services.updateBaseURL = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        app_ = std::make_unique<PulvoApp>();
        app_->start(std::move(services));
        return *app_;
    }

    // The window lies within the screen's available geometry, frame and all,
    // and is no smaller than its controls need.
    static void expectOnScreen(const QWidget* window, const char* name)
    {
        ASSERT_NE(window, nullptr) << name;
        ASSERT_TRUE(waitFor([window] { return window->isVisible(); })) << name;
        const QRect available = window->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << name << ": " << window->frameGeometry().width() << "x" << window->frameGeometry().height() << "+"
            << window->frameGeometry().x() << "+" << window->frameGeometry().y() << " on " << available.width() << "x"
            << available.height();
        EXPECT_GE(window->width(), window->minimumSizeHint().width()) << name;
        EXPECT_GE(window->height(), window->minimumSizeHint().height()) << name;
    }

    // The control shows whole inside its window.
    static void expectWhole(const QWidget* window, const QWidget* control, const char* name)
    {
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isVisible()) << name;
        const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window->rect().contains(area)) << name;
    }

    std::unique_ptr<PulvoApp> app_;
};

TEST_P(ScreenFitTest, EveryWindowAndSheetOpensWithinTheScreen)
{
    QList<CleanItem> items;
    for (int i = 0; i < 40; ++i)
        items.append(AppTest::item(QStringLiteral("item %1").arg(i), 10'000'000 + i));
    PulvoApp& app = startApp();
    MainWindow& main = app.mainWindow();
    AppTest::scanResult(app.model(), fakes, items);
    app.model().setItemsSelected(app.model().items(), true);
    expectOnScreen(&main, "main window");
    expectWhole(&main, main.findChild<QWidget*>(QStringLiteral("deleteButton")), "Delete");

    main.setShowSettings(true);
    ASSERT_TRUE(waitFor([&] { return main.settingsSheet() && main.settingsSheet()->isVisible(); }));
    QDialog* settings = main.settingsSheet();
    expectOnScreen(settings, "settings sheet");
    QPushButton* done = buttonWithText<QPushButton>(*settings, QStringLiteral("Done"));
    expectWhole(settings, done, "Done");
    // The bottom of the form is reached by scrolling it.
    auto* form = settings->findChild<QScrollArea*>();
    ASSERT_NE(form, nullptr);
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    const QWidget* checkUpdates = settings->findChild<QWidget*>(QStringLiteral("checkUpdates"));
    ASSERT_NE(checkUpdates, nullptr);
    EXPECT_TRUE(form->viewport()->rect().contains(
        QRect(checkUpdates->mapTo(form->viewport(), QPoint(0, 0)), checkUpdates->size())));
    done->click();
    ASSERT_TRUE(waitFor([&] { return !main.settingsSheet(); }));

    app.model().setHistory({HistoryEntry{QUuid::createUuid(), fakes.now, 5'000'000'000, 3, Disposal::permanently}});
    app.model().setShowHistory(true);
    ASSERT_TRUE(waitFor([&] { return main.historySheet() && main.historySheet()->isVisible(); }));
    expectOnScreen(main.historySheet(), "history sheet");
    app.model().setShowHistory(false);
    ASSERT_TRUE(waitFor([&] { return !main.historySheet(); }));

    app.model().setShowOnboarding(true);
    ASSERT_TRUE(waitFor([&] { return main.onboardingSheet() && main.onboardingSheet()->isVisible(); }));
    expectOnScreen(main.onboardingSheet(), "onboarding sheet");
    app.model().setShowOnboarding(false);
    ASSERT_TRUE(waitFor([&] { return !main.onboardingSheet(); }));

    app.model().requestDelete();
    ASSERT_TRUE(waitFor([&] { return main.deleteConfirmation() && main.deleteConfirmation()->isVisible(); }));
    expectOnScreen(main.deleteConfirmation(), "delete confirmation");
    main.deleteConfirmation()->reject();

    app.showHelp();
    expectOnScreen(app.helpWindow(), "help window");
    expectWhole(app.helpWindow(), buttonWithText<QPushButton>(*app.helpWindow(), QStringLiteral("Close")), "Close");

    auto* preview = main.findChild<PreviewWindow*>(QStringLiteral("previewWindow"));
    ASSERT_NE(preview, nullptr);
    QFile notes(home("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("A line of notes.\n");
    notes.close();
    preview->showFile(notes.fileName());
    expectOnScreen(preview, "preview window");
}

// Where the screen has room, the windows keep their usual sizes: the main
// window 1020 x 740 with its content at least 860 x 600, the settings sheet
// 580 x 720 and the help window 560 x 620, neither of them resizable.
TEST_P(ScreenFitTest, WhereTheScreenHasRoomTheWindowsKeepTheirSizes)
{
    PulvoApp& app = startApp();
    MainWindow& main = app.mainWindow();
    ASSERT_TRUE(waitFor([&] { return main.isVisible(); }));
    const QSize room = main.screen()->availableGeometry().size();
    const int menu = main.height() - main.centralWidget()->height();
    const bool roomy = room.width() >= 1020 + 40 && room.height() >= 740 + 80;
    if (roomy) {
        EXPECT_EQ(main.size(), QSize(1020, 740));
        EXPECT_EQ(main.minimumSize(), QSize(860, 600 + menu));
    } else {
        // No larger than where there is room (1024 x 768 may just hold it).
        EXPECT_LE(main.width(), 1020);
        EXPECT_LE(main.height(), 740);
        if (room.height() < 740) {
            EXPECT_LT(main.height(), 740);
        }
    }

    main.setShowSettings(true);
    ASSERT_TRUE(waitFor([&] { return main.settingsSheet() && main.settingsSheet()->isVisible(); }));
    QDialog* settings = main.settingsSheet();
    // Where it fits, at its size and fixed (a screen too narrow for the main
    // window may still have the height for the sheet).
    if (roomy || settings->size() == QSize(580, 720)) {
        EXPECT_EQ(settings->size(), QSize(580, 720));
        EXPECT_EQ(settings->minimumSize(), settings->maximumSize());
    } else {
        // Smaller, and the user may make it as large as it would be.
        EXPECT_LT(settings->height(), 720);
        EXPECT_EQ(settings->maximumSize(), QSize(580, 720));
    }
    settings->reject();

    app.showHelp();
    GuideView* help = app.helpWindow();
    ASSERT_NE(help, nullptr);
    if (roomy) {
        EXPECT_EQ(help->size(), QSize(560, 620));
        EXPECT_EQ(help->minimumSize(), help->maximumSize());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenFitTest,
                         ::testing::Values(Screen{"At1280x720", {1280, 720}, 1.0},
                                           Screen{"At1366x768Scaled125", {1366, 768}, 1.25},
                                           Screen{"At1024x768", {1024, 768}, 1.0},
                                           Screen{"At1600x1000Scaled150", {1600, 1000}, 1.5},
                                           Screen{"At1920x1080Scaled200", {1920, 1080}, 2.0},
                                           Screen{"At1920x1200", {1920, 1200}, 1.0},
                                           Screen{"At2560x1440Scaled150", {2560, 1440}, 1.5}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}
