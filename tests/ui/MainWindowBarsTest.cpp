// The main window's bars and panes: the disk bar's geometry and colours, the
// header's texts, the update banner, the welcome pane and the footer's lines.
#include "MainWindowTestSupport.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "ui/kit/ClampedLabel.h"
#include "ui/kit/SystemColors.h"
#include "ui/main/DiskBar.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/main/FooterView.h"
#include "ui/main/HeaderView.h"
#include "ui/main/UpdateBanner.h"
#include "ui/main/WelcomeView.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/SegmentedControl.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

using AppTest::item;
using Fill = DiskBar::Fill;

using AppTest::GB;

// A 100 GB disk with the given share used; for example 80 gives 20 GB available.
DiskInfo usedPercent(int percent)
{
    return DiskInfo{QStringLiteral("Disk"), 100 * GB, (100 - percent) * GB};
}

// The tab switch and the prominent buttons draw their own focus ring: like the
// toolkit's, it shows only where the keyboard moved the focus, not on the
// widget that gets it when the window opens.
TEST(DrawnControls, RingOnlyTheFocusTheKeyboardGave)
{
    WidgetTestApp app;
    const QList<std::function<QWidget*(QWidget*)>> makers{
        [](QWidget* window) {
            // Only the first segment is checked, the one that takes the focus here.
            return (new SegmentedControl({QStringLiteral("Cleanup"), QStringLiteral("Disk map")}, window))->segment(0);
        },
        [](QWidget* window) { return new ProminentButton(QStringLiteral("Scan"), window); },
    };
    for (const auto& make : makers) {
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("Before"), &window);
        QWidget* control = make(&window);
        // Moved below the Before button so the two do not overlap in the grabbed pictures.
        control->move(0, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The picture with no focus anywhere, the reference for both checks below.
        const QImage unfocused = control->grab().toImage();

        // Focus given by the window opening must not change the picture at all.
        control->setFocus(Qt::ActiveWindowFocusReason);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_EQ(control->grab().toImage(), unfocused);

        // Mouse focus on Before, then Tab, hands the focus to the control by keyboard, which must
        // now draw its ring.
        before->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus());
        EXPECT_NE(control->grab().toImage(), unfocused);
    }
}

// How many pixels of the control change clearly when the keyboard's focus
// comes to it: a ring that can be seen, not a shade lighter.
int plainlyChangedPixels(QWidget* control, QWidget* elsewhere)
{
    // Mouse focus elsewhere first, so the reference picture shows no ring on the control.
    elsewhere->setFocus(Qt::MouseFocusReason);
    const QImage unfocused = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    control->setFocus(Qt::TabFocusReason);
    // Focus set in code alone is not marked as keyboard-made; the attribute makes the window draw
    // as it would after a Tab press.
    control->window()->setAttribute(Qt::WA_KeyboardFocusChange); // as the Tab key sets it
    EXPECT_TRUE(control->hasFocus()) << control->objectName().toStdString();
    const QImage focused = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            const QColor a = unfocused.pixelColor(x, y), b = focused.pixelColor(x, y);
            // The largest of the three channel differences; a pixel counts when it reaches 80 of
            // 255, so grey 100 to 190 counts and 100 to 160 does not.
            const int difference = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                             std::abs(a.blue() - b.blue())});
            if (difference >= 80)
                ++changed;
        }
    }
    return changed;
}

// The filled buttons (the welcome pane's Scan, Delete, Download), the chosen
// segment of the tab switch and the banner's borderless Skip show the
// keyboard's focus as plainly as any other control: a ring along most of
// their outline, in light and dark palettes.
TEST_F(MainWindowTest, TheKeyboardsFocusShowsPlainlyOnFilledButtonsTheChosenTabAndSkip)
{
    // Runs once in the starting palette and once in a dark one; the dark palette is set on the
    // application and stays for that pass.
    for (const bool dark : {false, true}) {
        if (dark) {
            QPalette palette = QApplication::palette();
            palette.setColor(QPalette::Window, QColor(0x2A, 0x2A, 0x2D));
            palette.setColor(QPalette::WindowText, QColor(0xEC, 0xEC, 0xEE));
            palette.setColor(QPalette::Button, QColor(0x3B, 0x3B, 0x3F));
            palette.setColor(QPalette::ButtonText, QColor(0xEC, 0xEC, 0xEE));
            QApplication::setPalette(palette);
        }
        // Drops the previous pass's window and model, so each palette builds its widgets afresh.
        window.reset();
        model.reset();
        makeModel();
        // An available update puts the banner, with Download and Skip, in the window.
        model->setAvailableUpdate(Release{QStringLiteral("2.0"), {}, {}, {}});
        MainWindow& w = showWindow();
        // The history button is where the mouse focus is put before each measurement, so the
        // reference picture shows no ring.
        QWidget* history = part("historyButton");
        auto* tabs = part<SegmentedControl>("tabSwitch");
        const auto expectPlainRing = [&](QWidget* control, const char* name) {
            // Width plus height is half the perimeter; a 100×30 button needs at least 130 clearly
            // changed pixels.
            const int outline = control->width() + control->height();
            EXPECT_GE(plainlyChangedPixels(control, history), outline) << name << (dark ? " (dark)" : " (light)");
        };
        expectPlainRing(part("welcomeScanButton"), "Scan");
        expectPlainRing(part("downloadUpdateButton"), "Download");
        expectPlainRing(part("skipUpdateButton"), "Skip");
        expectPlainRing(tabs->segment(tabs->current()), "the chosen tab");
        // Scan results with everything selected are needed before the Delete button is measured.
        scanned({item(QStringLiteral("a"), 10'000'000)});
        model->setItemsSelected(model->items(), true);
        QCoreApplication::processEvents();
        expectPlainRing(part("deleteButton"), "Delete");
        EXPECT_TRUE(w.isVisible());
    }
}

// Tab goes through the window as the user sees it: from the welcome pane's
// Scan button, where the window opens, past its link to the update banner,
// which comes after the window opened, at the top, then to the header's
// controls.
TEST_F(MainWindowTest, TabReachesTheBannerAtTheTopAfterTheWelcomePane)
{
    makeModel();
    showWindow();
    // The update arrives after the window showed and the focus already sits on Scan.
    model->setAvailableUpdate(Release{QStringLiteral("2.0"), {}, {}, {}});
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), part("welcomeScanButton"));
    QList<QWidget*> stops;
    // Six Tab presses from Scan, each recording where the focus lands.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.append(QApplication::focusWidget());
    }
    auto* tabs = part<SegmentedControl>("tabSwitch");
    // The banner's three buttons come after the welcome pane's link and before the header's tab
    // switch and Scan, although the banner sits at the top.
    EXPECT_EQ(stops, QList<QWidget*>({part("changeProjectsLink"), part("skipUpdateButton"), part("laterUpdateButton"),
                                      part("downloadUpdateButton"), tabs->segment(tabs->current()),
                                      part("scanButton")}));
}

TEST(DiskBar, ColourThresholdsCompareStrictly)
{
    struct Case {
        int usedPercent;
        Fill fill;
    };
    // The pairs 75/76 and 90/91 pin the boundaries: accent up to 75 %, orange above that up to 90
    // %, red above 90 %.
    for (const Case& c : QList<Case>{{50, Fill::accent}, {75, Fill::accent}, {76, Fill::orange}, {80, Fill::orange},
                                     {90, Fill::orange}, {91, Fill::red}, {100, Fill::red}}) {
        // Neither the selection nor the width changes usedFraction, so 0 and 400 are arbitrary
        // here.
        const DiskBar::Geometry g = DiskBar::geometry(usedPercent(c.usedPercent), 0, 400);
        EXPECT_EQ(DiskBar::fillFor(g.usedFraction), c.fill) << c.usedPercent;
    }
    // Exactly 0.9 still gives orange and a hair above gives red, so each threshold is compared
    // with a strict greater-than.
    EXPECT_EQ(DiskBar::fillFor(0.9), Fill::orange);
    EXPECT_EQ(DiskBar::fillFor(0.9000001), Fill::red);
    EXPECT_EQ(DiskBar::fillFor(0.75), Fill::accent);
}

TEST(DiskBar, TheGreenPartEndsWhereTheUsedPartEndsAndIsNeverWider)
{
    struct Case {
        const char* what;
        DiskInfo disk;
        double selected;
        double usedWidth, greenWidth;
    };
    // At 400 px and 50 % used, usedWidth is 200; 10 GB of 100 GB is 40 px of green; 80 GB exceeds
    // the 50 GB used, so green stops at 200; a zero total or available above total gives no bar.
    const QList<Case> cases{
        {"nothing selected", usedPercent(50), 0, 200, 0},
        {"a tenth selected", usedPercent(50), 10 * GB, 200, 40},
        {"more selected than used", usedPercent(50), 80 * GB, 200, 200},
        {"unreadable volume", DiskInfo{QStringLiteral("Disk"), 0, 0}, 5 * GB, 0, 0},
        {"available above total", DiskInfo{QStringLiteral("Disk"), 10 * GB, 20 * GB}, GB, 0, 0},
    };
    for (const Case& c : cases) {
        const DiskBar::Geometry g = DiskBar::geometry(c.disk, c.selected, 400);
        EXPECT_DOUBLE_EQ(g.usedWidth, c.usedWidth) << c.what;
        EXPECT_DOUBLE_EQ(g.greenWidth, c.greenWidth) << c.what;
        // The green part ends exactly at the used edge, so greenX is usedWidth minus greenWidth
        // and never goes below zero.
        EXPECT_DOUBLE_EQ(g.greenX + g.greenWidth, g.usedWidth) << c.what;
        EXPECT_GE(g.greenX, 0) << c.what;
    }
}

TEST(DiskBar, ToolTipTellsWhatTheGreenPartMeans)
{
    // The language is forced for each half so the texts do not depend on the machine's locale.
    L10n::setItalianForTesting(false);
    EXPECT_EQ(DiskBar::toolTipFor(0), "Space used on the disk");
    // Any positive selection switches to the green text; the Italian case checks it with a single
    // byte.
    EXPECT_EQ(DiskBar::toolTipFor(2 * GB), "In green, the space you will free: " + formatBytes(2 * GB));
    L10n::setItalianForTesting(true);
    EXPECT_EQ(DiskBar::toolTipFor(0), "Spazio usato sul disco");
    EXPECT_EQ(DiskBar::toolTipFor(1), "In verde lo spazio che libererai: " + formatBytes(1));
}

TEST_F(MainWindowTest, DiskBarShowsTheSelectionOnlyOnTheCleanupTab)
{
    // 9 GB available of 100 GB is 91 % used, above the red threshold.
    fakes.total = 100 * GB;
    fakes.available = 9 * GB;
    makeModel();
    showWindow();
    DiskBar* bar = part<DiskBar>("diskBar");
    EXPECT_EQ(bar->usedColor(), SystemColors::color(SystemColor::red));
    EXPECT_EQ(bar->toolTip(), "Space used on the disk");
    scanned({item("a", 3 * GB), item("b", GB)});
    model->setItemsSelected(model->items(), true);
    // The two items selected together, 3 GB and 1 GB.
    EXPECT_EQ(bar->selected(), 4 * GB);
    EXPECT_EQ(bar->toolTip(), "In green, the space you will free: " + formatBytes(4 * GB));
    // The glide ends on the selection.
    EXPECT_TRUE(AppTest::waitFor([bar] { return bar->shownGeometry().greenWidth == DiskBar::geometry(bar->disk(), 4 * GB, bar->width()).greenWidth; }));
    // The map tab shows no selection on the bar, and returning to the cleanup tab brings the same
    // 4 GB back.
    model->setTab(AppModel::Tab::map);
    EXPECT_EQ(bar->selected(), 0);
    model->setTab(AppModel::Tab::clean);
    EXPECT_EQ(bar->selected(), 4 * GB);
    // Switching tabs starts disk map runs; waiting for them keeps them from outliving the test.
    model->diskMap().waitForRunsForTesting();
}

TEST_F(MainWindowTest, HeaderShowsTheVolumeAndFreedSoFar)
{
    fakes.total = 500 * GB;
    fakes.available = 120 * GB;
    makeModel();
    // The expected tooltip counts only the 3 GB entry disposed of permanently, not the 5 GB entry
    // sent to the Trash.
    model->setHistory({HistoryEntry{QUuid::createUuid(), QDateTime::currentDateTime(), 3 * GB, 2, Disposal::permanently},
                       HistoryEntry{QUuid::createUuid(), QDateTime::currentDateTime(), 5 * GB, 1, Disposal::toTrash}});
    showWindow();
    EXPECT_EQ(part<QLabel>("volumeName")->text(), "Disk");
    EXPECT_EQ(part<QLabel>("freeSpace")->text(),
              formatBytes(120 * GB) + " available of " + formatBytes(500 * GB));
    EXPECT_EQ(part<QPushButton>("historyButton")->toolTip(), "History: " + formatBytes(3 * GB) + " freed so far");
    EXPECT_EQ(part<QPushButton>("settingsButton")->accessibleName(), "Settings");
    // freeSpaceText is static, so the Italian text is checked directly without rebuilding the
    // window.
    L10n::setItalianForTesting(true);
    EXPECT_EQ(HeaderView::freeSpaceText(120 * GB, 500 * GB),
              formatBytes(120 * GB) + " disponibili su " + formatBytes(500 * GB));
}

// The header's three large buttons stand side by side at one height and on
// one line, whatever their icons need.
TEST_F(MainWindowTest, TheHeadersButtonsShareOneHeight)
{
    showWindow();
    const auto* scan = part<QPushButton>("scanButton");
    // Each other button is compared with Scan for both its height and its top edge.
    for (const char* name : {"historyButton", "settingsButton"}) {
        const auto* other = part<QPushButton>(name);
        EXPECT_EQ(other->height(), scan->height()) << name;
        EXPECT_EQ(other->y(), scan->y()) << name;
    }
}

TEST_F(MainWindowTest, UpdateBannerOffersTheReleaseAndItsActionsHideIt)
{
    makeModel();
    MainWindow& w = showWindow();
    UpdateBanner* banner = part<UpdateBanner>("updateBanner");
    // No notes come with this release, so the notes label stays hidden.
    model->setAvailableUpdate(Release{QStringLiteral("2.0-beta"), {}, {}, {}});
    EXPECT_TRUE(banner->isVisibleTo(&w));
    EXPECT_EQ(banner->title(), "Pulvo 2.0-beta is available");
    EXPECT_FALSE(part<ClampedLabel>("updateNotes")->isVisibleTo(&w));

    // Later clears the available update, which hides the banner.
    QTest::mouseClick(part<QPushButton>("laterUpdateButton"), Qt::LeftButton);
    EXPECT_FALSE(model->availableUpdate().has_value());
    EXPECT_FALSE(banner->isVisibleTo(&w));

    model->setAvailableUpdate(Release{QStringLiteral("2.0"), {}, QStringLiteral("<b>Faster</b> scans"), {}});
    EXPECT_TRUE(part<ClampedLabel>("updateNotes")->isVisibleTo(&w));
    EXPECT_EQ(part<ClampedLabel>("updateNotes")->text(), "<b>Faster</b> scans");
    // Skip hides the banner and also stores the skipped version in the settings.
    QTest::mouseClick(part<QPushButton>("skipUpdateButton"), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisibleTo(&w));
    EXPECT_EQ(stored()->value("skippedUpdateVersion").toString(), "2.0");

    OpenedUrls opened;
    // https addresses go to the recorder rather than the browser; the handler is removed at the
    // end of the test.
    QDesktopServices::setUrlHandler("https", &opened, "open");
    const Release release{QStringLiteral("2.1"), {}, {}, QStringLiteral("https://downloads.example/pulvo-2.1")};
    model->setAvailableUpdate(release);
    QTest::mouseClick(part<QPushButton>("downloadUpdateButton"), Qt::LeftButton);
    // Download opens the release's address and clears the available update.
    EXPECT_EQ(opened.urls, QList<QUrl>{release.downloadURL()});
    EXPECT_FALSE(model->availableUpdate().has_value());

    // An address that is not https leads to the site instead.
    opened.urls.clear();
    // An address that is not https still yields a single opened address, and its scheme is https.
    const Release local{QStringLiteral("2.2"), {}, {}, QStringLiteral("file:///etc/passwd")};
    model->setAvailableUpdate(local);
    QTest::mouseClick(part<QPushButton>("downloadUpdateButton"), Qt::LeftButton);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first().scheme(), "https");
    EXPECT_FALSE(model->availableUpdate().has_value());
    QDesktopServices::unsetUrlHandler("https");
}

// Whether every drawn pixel of the picture is in the colour (its own alpha aside).
bool drawnIn(const QImage& picture, const QColor& colour)
{
    // Converted to ARGB32 so every pixel reads with its alpha in one known format.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++drawn;
            // Edges blend with their alpha: allow for the rounding of that.
            const bool near = std::abs(pixel.red() - colour.red()) <= 4 && std::abs(pixel.green() - colour.green()) <= 4
                && std::abs(pixel.blue() - colour.blue()) <= 4;
            // Only pixels more than half opaque must match within 4 per channel; fainter edge
            // pixels are counted but not checked.
            if (pixel.alpha() > 128 && !near)
                return false;
        }
    }
    // A picture with no drawn pixel fails, so an empty pixmap cannot pass.
    return drawn > 0;
}

TEST_F(MainWindowTest, TheDriveTheSparklesAndTheBannersArrowAreInTheTintColour)
{
    // These states, with an update, put all three symbols in the window; each must be found by its
    // name.
    fakes.fullDiskAccess = false;
    makeModel();
    model->completeOnboarding();
    model->setAvailableUpdate(Release{QStringLiteral("2.0"), {}, {}, {}});
    MainWindow& w = showWindow();
    const QStringList symbols{"driveSymbol", "sparklesSymbol", "updateSymbol"};
    for (const QString& name : symbols) {
        auto* symbol = w.findChild<QLabel*>(name);
        ASSERT_NE(symbol, nullptr) << name.toStdString();
        EXPECT_TRUE(drawnIn(symbol->pixmap().toImage(), w.palette().color(QPalette::Highlight))) << name.toStdString();
    }
    // A palette set while the window is open (the desktop turning dark) tints them anew.
    QPalette other = w.palette();
    // A colour unlike the starting highlight, so a symbol left with its old tint fails the check.
    other.setColor(QPalette::Highlight, QColor(0xC0, 0x30, 0x90));
    w.setPalette(other);
    for (const QString& name : symbols)
        EXPECT_TRUE(drawnIn(w.findChild<QLabel*>(name)->pixmap().toImage(), QColor(0xC0, 0x30, 0x90)))
            << name.toStdString();
}

TEST(ClampedLabel, CutsLongNotesAtTwoLines)
{
    WidgetTestApp app;
    // The label shows at most two lines.
    ClampedLabel label(2);
    // Two hundred words are far more than two lines at 300 px.
    const QString longText = QString("word ").repeated(200).trimmed();
    label.setText(longText);
    const QStringList lines = label.shownLines(300);
    ASSERT_EQ(lines.size(), 2);
    // The cut is marked with an ellipsis, U+2026, and the last line still fits in the width.
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(lines.last()), 300);
    // Its height for a width is exactly two line spacings of its font.
    EXPECT_EQ(label.heightForWidth(300), 2 * QFontMetrics(label.font()).lineSpacing());

    label.setText("short note");
    EXPECT_EQ(label.shownLines(300), QStringList{"short note"});
    // Three explicit lines still give two: the third is either joined to the second or cut off
    // with an ellipsis.
    label.setText("one\ntwo\nthree");
    const QStringList three = label.shownLines(300);
    ASSERT_EQ(three.size(), 2);
    EXPECT_EQ(three.first(), "one");
    EXPECT_TRUE(three.last().startsWith("two"));
    EXPECT_TRUE(three.last().contains("three") || three.last().endsWith(QChar(0x2026)));
}

TEST(WelcomePane, ProjectLine)
{
    TestSupport::FixtureHome home;
    // The home is set so that folders inside it are written with a tilde.
    FS::Testing::setHome(home.path());
    L10n::setItalianForTesting(false);
    const QString inside = home.path() + "/Projects";
    struct Case {
        const char* what;
        bool wholeHome;
        QStringList roots;
        QString text;
    };
    const QList<Case> cases{
        {"whole home, folders set", true, {inside}, "I look for projects in your whole home folder."},
        {"two folders", false, {inside, "/Volumes/Work/src"}, "Project folders: ~/Projects, /Volumes/Work/src"},
        {"none", false, {}, "No project folders set."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WelcomeView::projectText(c.wholeHome, c.roots), c.text) << c.what;
    L10n::setItalianForTesting(true);
    EXPECT_EQ(WelcomeView::projectText(false, {inside}), "Cartelle progetti: ~/Projects");
    EXPECT_EQ(WelcomeView::projectText(false, {}), "Nessuna cartella progetti impostata.");
    EXPECT_EQ(WelcomeView::projectText(true, {}), "Cerco i progetti in tutta la home.");
}

TEST_F(MainWindowTest, WelcomePaneFollowsTheSettingsAndTheAccess)
{
    fakes.fullDiskAccess = false;
    makeModel();
    model->completeOnboarding();
    MainWindow& w = showWindow();
    EXPECT_TRUE(part<QToolButton>("fullDiskAccessLink")->isVisibleTo(&w));
    EXPECT_EQ(part<ElidedLabel>("projectLine")->text(), "I look for projects in your whole home folder.");
    // The pane follows setting changes while the window is open.
    model->setWholeHome(false);
    model->setProjectRoots({"/srv/code"});
    EXPECT_EQ(part<ElidedLabel>("projectLine")->text(), "Project folders: /srv/code");

    fakes.fullDiskAccess = true;
    // The fake's access changes, and a recheck hides the link.
    model->refreshFullDiskAccess();
    EXPECT_FALSE(part<QToolButton>("fullDiskAccessLink")->isVisibleTo(&w));

    QTest::mouseClick(part<QPushButton>("welcomeScanButton"), Qt::LeftButton);
    EXPECT_EQ(model->phase(), AppModel::Phase::scanning);
    // The scan started by the click is awaited so it ends before the test tears down.
    AppTest::waitIdle(*model);
}

TEST(FooterLines, CountTheSelectionAndTheFindings)
{
    L10n::setItalianForTesting(false);
    EXPECT_EQ(FooterView::selectionLine(0, 0), "Nothing selected");
    EXPECT_EQ(FooterView::selectionLine(1, 2 * GB), "1 selected · " + formatBytes(2 * GB));
    // Counts and sizes are passed in, and the lines are built from them in either language.
    EXPECT_EQ(FooterView::findingsLine(GB, 1), "Found " + formatBytes(GB) + " in 1 items");
    L10n::setItalianForTesting(true);
    EXPECT_EQ(FooterView::selectionLine(0, 0), "Nessun elemento selezionato");
    EXPECT_EQ(FooterView::selectionLine(12, GB), "12 selezionati · " + formatBytes(GB));
    EXPECT_EQ(FooterView::findingsLine(GB, 1), "Trovati " + formatBytes(GB) + " in 1 elementi");
}

}
