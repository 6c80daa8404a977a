// The style kit: a secondary tone that follows the palette on every kind of
// widget that carries one, the line clamping that the update banner and the
// results rows share, and the focus ring that the drawn controls take from
// the style.
#include "MainWindowTestSupport.h"
#include "ui/kit/ClampedLabel.h"
#include "ui/kit/ClampedText.h"
#include "ui/kit/FolderDialog.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/TextStyles.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QSettings>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <cmath>
#include <functional>

namespace {

// The colour a widget draws its text in: that of its most opaque pixel, drawn
// over nothing.
QColor drawnInk(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QColor ink(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > ink.alpha())
                ink = pixel;
        }
    }
    return ink;
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3
        && std::abs(a.alpha() - b.alpha()) <= 3;
}

// A desktop turning dark while the window is open.
QPalette darkPalette(QPalette palette)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, QColor(0x2A, 0x2A, 0x2D));
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(group, role, QColor(0xEC, 0xEC, 0xEE));
    }
    return palette;
}

TEST_F(MainWindowTest, SecondaryTextsKeepTheirToneWhenThePaletteChanges)
{
    makeModel();
    model->completeOnboarding();
    model->setAvailableUpdate(Release{QStringLiteral("2.0"), {}, QStringLiteral("Faster scans"), {}});
    MainWindow& w = showWindow();
    // A label, a label that elides, one that clamps and a flat button.
    const QStringList names{"freeSpace", "projectLine", "updateNotes", "skipUpdateButton"};
    for (const QString& name : names) {
        auto* widget = w.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        ASSERT_TRUE(widget->isVisible()) << name.toStdString();
        EXPECT_TRUE(near(drawnInk(widget), TextStyles::secondary(w.palette()))) << name.toStdString();
    }
    const QPalette dark = darkPalette(w.palette());
    w.setPalette(dark);
    QCoreApplication::processEvents();
    for (const QString& name : names) {
        EXPECT_TRUE(near(drawnInk(w.findChild<QWidget*>(name)), TextStyles::secondary(dark))) << name.toStdString();
        // Set again, the tone does not compound.
        TextStyles::setTone(w.findChild<QWidget*>(name), TextStyles::Tone::secondary);
        EXPECT_TRUE(near(drawnInk(w.findChild<QWidget*>(name)), TextStyles::secondary(dark))) << name.toStdString();
    }
    // The primary tone undoes it.
    auto* free = w.findChild<QWidget*>(QStringLiteral("freeSpace"));
    TextStyles::setTone(free, TextStyles::Tone::primary);
    EXPECT_TRUE(near(drawnInk(free), dark.color(QPalette::WindowText)));
}

// The contrast of two colours, as the accessibility guidelines measure it.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of the control the keyboard's focus changes to a colour
// that stands out at 3:1 or more from what was there.
int focusPixelsAtThreeToOne(QWidget* control)
{
    control->clearFocus();
    const QImage before = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    EXPECT_TRUE(control->hasFocus()) << control->objectName().toStdString();
    const QImage after = control->grab().toImage();
    int standing = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            standing += contrast(after.pixelColor(x, y), before.pixelColor(x, y)) >= 3.0;
    return standing;
}

// Check boxes, icon-only buttons, breadcrumbs, links and the window's plain
// push buttons show where the keyboard is with a ring that stands out at 3:1
// at least, on light and dark palettes: the style's own faint frame around
// them reached 1.7:1, and its one-pixel outline of a push button little more.
TEST_F(MainWindowTest, TheKeyboardsFocusOnSmallControlsStandsOutAtThreeToOne)
{
    makeModel();
    model->completeOnboarding();
    model->setProjectRoots({home("Projects")});
    MainWindow& w = showWindow();
    const auto check = [](QWidget* control, const char* shade) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isVisible()) << control->objectName().toStdString();
        QApplication::setActiveWindow(control->window());
        // At least half the control's outline, in the ring's two points of width.
        EXPECT_GE(focusPixelsAtThreeToOne(control), control->width() + control->height())
            << control->objectName().toStdString() << control->accessibleName().toStdString() << " " << shade;
    };
    const auto eachShade = [&](const std::function<void(const char*)>& checks) {
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? darkPalette(QPalette()) : QPalette());
            settle();
            checks(dark ? "dark" : "light");
        }
        QApplication::setPalette(QPalette());
    };

    model->setAvailableUpdate(Release{QStringLiteral("2.0"), {}, {}, {}});
    eachShade([&](const char* shade) {
        for (const char* name :
             {"changeProjectsLink", "scanButton", "historyButton", "settingsButton", "laterUpdateButton"})
            check(part(name), shade);
    });

    scanned({AppTest::item("a", AppTest::GB)});
    model->setSelected(model->items().at(0), true);
    model->setSearchText(QStringLiteral("a"));
    eachShade([&](const char* shade) {
        for (const char* name : {"moveToTrashBox", "selectRegenerableButton", "deselectButton", "selectVisibleButton"})
            check(part(name), shade);
    });

    model->setTab(AppModel::Tab::map);
    ASSERT_TRUE(AppTest::waitFor([this] { return !model->diskMap().loading(); }));
    settle();
    QWidget* crumb = part<QScrollArea>("breadcrumbs")->widget()->findChildren<QToolButton*>().first();
    eachShade([&](const char* shade) {
        for (QWidget* control :
             {part("parentFolderButton"), crumb, part("measureAgainButton"), part("chooseFolderButton")})
            check(control, shade);
    });

    w.setShowSettings(true);
    ASSERT_TRUE(AppTest::waitFor([&w] { return w.settingsSheet() && w.settingsSheet()->isVisible(); }));
    eachShade([&](const char* shade) {
        for (const char* name : {"removeFolder", "wholeHome", "launchAtLogin"})
            check(namedChild<QWidget>(*w.settingsSheet(), QString::fromLatin1(name)), shade);
    });
    w.settingsSheet()->reject();
}

TEST(ClampedText, WrapsAndCutsAtTheLastLineAllowed)
{
    WidgetTestApp app;
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const int width = 200;
    const QString ellipsis(QChar(0x2026));
    struct Case {
        QString text;
        int maxLines;
        qsizetype lines;
        bool cut;
    };
    const QList<Case> cases{
        {QString(), 2, 0, false},
        {QStringLiteral("short note"), 2, 1, false},
        {QString("word ").repeated(100).trimmed(), 2, 2, true},
        {QString("word ").repeated(100).trimmed(), 1, 1, true},
        // A word wider than the line (a checksum, a long name) breaks where it must.
        {QStringLiteral("sha256 ") + QString("0123456789abcdef").repeated(8), 3, 3, true},
        // The text's own line breaks are kept; what remains goes on the last line.
        {QStringLiteral("one\ntwo\nthree"), 2, 2, false},
        {QStringLiteral("one\ntwo"), 2, 2, false},
    };
    for (const Case& c : cases) {
        const ClampedText clamped = clampText(c.text, font, width, c.maxLines);
        const std::string label = c.text.left(30).toStdString() + " / " + std::to_string(c.maxLines);
        EXPECT_EQ(clamped.lines.size(), c.lines) << label;
        EXPECT_EQ(clamped.cut, c.cut) << label;
        for (const QString& line : clamped.lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), width) << label << ": " << line.toStdString();
        }
        if (c.cut) {
            EXPECT_TRUE(clamped.lines.last().endsWith(ellipsis)) << label;
        }
    }
    EXPECT_EQ(clampText(QStringLiteral("one\ntwo\nthree"), font, width, 2).lines,
              (QStringList{QStringLiteral("one"), QStringLiteral("two three")}));
}

TEST(ClampedLabel, ALongWordInTheNotesStaysWithinTheLabel)
{
    WidgetTestApp app;
    ClampedLabel label(2);
    label.setText(QStringLiteral("Checksum: ") + QString("0123456789abcdef").repeated(8));
    const QStringList lines = label.shownLines(240);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(line), 240) << line.toStdString();
}

// Qt sizes the dialog's columns for English headings and a short numeric
// date: in Italian "Dimensione" ran under "Tipo", and the system's dates were
// cut in the middle.
TEST(FolderDialog, ItsColumnsFitTheirItalianHeadingsAndTheSystemsDates)
{
    // The dialog keeps the widths of its columns among Qt's own settings: a
    // folder of the test's, so that none saved by an earlier run applies.
    TestSupport::ScratchDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    WidgetTestApp app;
    QTranslator italian;
    if (!italian.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Italian translations are not installed";
    QCoreApplication::installTranslator(&italian);
    const TestSupport::ScratchDir dir;
    TestSupport::makeDir(dir("Projects"));

    QStringList headings;
    QList<int> widths, wanted;
    int dateWidth = 0, dateWanted = 0, total = 0, room = 0;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        const auto views = dialog->findChildren<QTreeView*>();
        ASSERT_EQ(views.size(), 1);
        const QHeaderView* header = views.first()->header();
        for (int column = 0; column < header->count(); ++column) {
            headings << header->model()->headerData(column, Qt::Horizontal).toString();
            widths << header->sectionSize(column);
            wanted << header->sectionSizeHint(column);
        }
        dateWidth = header->sectionSize(3);
        for (int column = 0; column < header->count(); ++column)
            total += header->sectionSize(column);
        room = views.first()->width() - 2 * views.first()->frameWidth();
        dateWanted = views.first()->fontMetrics().horizontalAdvance(
            QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    });
    EXPECT_TRUE(FolderDialog::choose(nullptr, dir.path(), QStringLiteral("Aggiungi"), FolderDialog::Selection::several).isEmpty());
    QCoreApplication::removeTranslator(&italian);

    ASSERT_EQ(headings.size(), 4);
    EXPECT_EQ(headings[1], QStringLiteral("Dimensione"));
    for (int column = 0; column < headings.size(); ++column)
        EXPECT_GE(widths[column], wanted[column]) << headings[column].toStdString();
    EXPECT_GT(dateWidth, dateWanted);
    // ...taking the room from the names, not from a scroll to the side.
    EXPECT_LE(total, room);
}

// The drawn controls show the keyboard's focus with the style's own ring, so
// that a theme's ring applies to them too; on a fill of the tint colour the
// ring takes the colour of the text on it, or it would not show.
TEST(DrawnControls, TheFocusRingIsTheStylesInAColourThatShowsOnTheFill)
{
    WidgetTestApp app;
    auto segment = [](QWidget* window, int index) {
        auto* control = new SegmentedControl({QStringLiteral("Cleanup"), QStringLiteral("Disk map")}, window);
        control->setCurrent(0);
        return control->segment(index);
    };
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        std::function<QColor(const QWidget*)> ring;
    };
    const QList<Case> cases{
        {"prominent button", [](QWidget* w) { return new ProminentButton(QStringLiteral("Scan"), w); },
         [](const QWidget*) { return QColor(Qt::white); }},
        {"checked segment", [&](QWidget* w) { return segment(w, 0); },
         [](const QWidget* control) { return control->palette().color(QPalette::HighlightedText); }},
        {"unchecked segment", [&](QWidget* w) { return segment(w, 1); },
         [](const QWidget* control) { return control->palette().color(QPalette::Highlight); }},
    };
    for (const Case& c : cases) {
        QWidget window;
        QWidget* control = c.make(&window);
        FocusRingRecorder style;
        control->setStyle(&style);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Where the keyboard moved the focus (arrow keys reach an unchecked segment).
        control->setFocus(Qt::TabFocusReason);
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        ASSERT_TRUE(control->hasFocus()) << c.name;
        style.rings.clear();
        control->grab();
        ASSERT_EQ(style.rings.size(), 1) << c.name;
        EXPECT_EQ(style.rings.first().ink, c.ring(control)) << c.name;
        control->setStyle(nullptr);
    }
}

}
