// Names, paths, notes and tool texts are shown as the characters they are,
// wherever they appear: a name that reads as markup must not make Qt load an
// "image" (here a FIFO, whose opening blocks for good), draw bold text or hide
// an "&" as a mnemonic.
#include "HangGuard.h"
#include "ResultsTestSupport.h"
#include "app/AppModel.h"
#include "app/AppTestSupport.h"
#include "diskmap/DiskMapModel.h"
#include "fixtures/TestSupport.h"
#include "model/FS.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "platform/SettingsStore.h"
#include "ui/diskmap/DiskMapCanvas.h"
#include "ui/diskmap/DiskMapView.h"
#include "ui/kit/ClampedLabel.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/ProgressPane.h"
#include "ui/main/HeaderView.h"
#include "ui/main/MainWindow.h"
#include "ui/main/UpdateBanner.h"
#include "ui/main/WelcomeView.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/results/ResultsList.h"
#include "ui/results/ResultsModel.h"
#include "ui/sheets/Alerts.h"

#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QScrollArea>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// A document that never loads what its markup names.
class InertDocument final : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// What Qt shows for a tooltip or an automatic-format label: the characters as
// they stand, or, where it reads them as markup, that markup's text (a
// picture stands there as U+FFFC).
QString shownAsQtShowsIt(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    InertDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A label's text as it is shown.
QString shownByLabel(QLabel* label)
{
    label->adjustSize(); // lays the text out, as showing it would
    return label->textFormat() == Qt::PlainText ? label->text() : shownAsQtShowsIt(label->text());
}

// The text a button shows: "&&" is one "&", a single "&" marks a mnemonic and
// is not drawn.
QString shownByButton(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// Hovers the point long enough for a tooltip: the tooltip Qt then shows, as it shows it.
QString hoveredToolTip(QWidget* widget, const QPoint& at)
{
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return shownAsQtShowsIt(QToolTip::text());
}

QString hoveredToolTip(QWidget* widget)
{
    return hoveredToolTip(widget, widget->rect().center());
}

struct ShownText {
    QString shown;
    QString expected;
};

// Public: the table of places below reaches into it.
class PlainTextTest : public ::testing::Test {
public:
    PlainTextTest() : previousFolder(QDir::currentPath())
    {
        L10n::setItalianForTesting(false);
        SettingsStore::setFolderForTesting(home("config"));
        // The markup names its picture relative to the working folder, where
        // Qt would look for it.
        makeHostileFile(home("fifo"), HostileFile::fifo);
        QDir::setCurrent(home.path());
        writeFile(folder() + "/entry.bin", 40000);
    }
    ~PlainTextTest() override { QDir::setCurrent(previousFolder); }

    // A folder so named, holding one file.
    QString folder() const { return home(markupName); }

    AppModel& appModel(const QString& diskName = QStringLiteral("Disk"))
    {
        AppModel::Services services = fakes.services();
        services.currentDisk = [diskName] { return DiskInfo{diskName, 500 * AppTest::GB, 120 * AppTest::GB}; };
        model = std::make_unique<AppModel>(std::move(services));
        return *model;
    }

    // A finished scan that found the one item.
    void scanFinds(AppModel& app, const CleanItem& found)
    {
        fakes.scan = [found](const ScanOptions&, const Scanner::Report&) { return ScanResult{{found}, {}, false}; };
        app.startScan();
        EXPECT_TRUE(AppTest::waitIdle(app));
    }

    // The tooltip of a part of the row of the one item a scan found.
    QString hoveredRow(const CleanItem& found, ResultsDelegate::Part part)
    {
        AppModel& app = appModel();
        scanFinds(app, found);
        ResultsList list(app);
        list.resize(1000, 700);
        list.show();
        settle();
        const ResultsModel* rows = rowsOf(list);
        const QModelIndex row = rows->index(rows->rowOfItem(found.id));
        return hoveredToolTip(viewOf(list)->viewport(), list.partRect(row, part).center());
    }

    // The tooltip of a line of the preview of the folder, while it is read.
    QString hoveredInPreview(const char* line)
    {
        PreviewWindow window;
        window.showFile(folder());
        const QString shown = hoveredToolTip(window.findChild<ElidedLabel*>(QLatin1String(line)));
        window.waitForReadingForTesting();
        return shown;
    }

    // The disk map of the folder, measured and shown.
    std::unique_ptr<DiskMapView> mapOf(const QString& path)
    {
        map.load(path);
        map.waitForRunsForTesting();
        auto view = std::make_unique<DiskMapView>(map);
        view->resize(900, 600);
        view->show();
        settle();
        return view;
    }

    QToolButton* lastCrumb(DiskMapView& view)
    {
        return view.findChild<QScrollArea*>(QStringLiteral("breadcrumbs"))->widget()->findChildren<QToolButton*>().last();
    }

    // Long enough to be shortened everywhere, so that every tooltip that
    // shows a shortened text whole comes up.
    const QString markupName = QStringLiteral("<img src=fifo> <b>bold ")
                               + QStringLiteral("and a name far too long to be shown whole anywhere ").repeated(4);

    WidgetTestApp app;
    FixtureHome home;
    AppTest::Fakes fakes;
    std::unique_ptr<AppModel> model;
    DiskMapModel map;
    QString previousFolder;
};

struct MarkupPlace {
    const char* name;
    ShownText (*show)(PlainTextTest&);
};

void PrintTo(const MarkupPlace& place, std::ostream* out)
{
    *out << place.name;
}

class PlainTextPlaces : public PlainTextTest, public ::testing::WithParamInterface<MarkupPlace> {};

TEST_P(PlainTextPlaces, ShowAMarkupNameAsItsCharacters)
{
    const HangGuard guard(GetParam().name);
    const ShownText shown = GetParam().show(*this);
    EXPECT_EQ(shown.shown.toStdString(), shown.expected.toStdString());
}

const MarkupPlace places[] = {
    {"disk map tile tooltip",
     [](PlainTextTest& t) {
         DiskMapCanvas canvas;
         canvas.resize(600, 400);
         canvas.setNodes({{t.folder(), 5'000'000, true}});
         canvas.show();
         settle();
         return ShownText{hoveredToolTip(&canvas, canvas.rects().first().center().toPoint()),
                      FS::displayPath(t.folder()) + '\n' + formatBytes(5'000'000)};
     }},
    {"breadcrumb tooltip",
     [](PlainTextTest& t) {
         const std::unique_ptr<DiskMapView> view = t.mapOf(t.folder());
         return ShownText{hoveredToolTip(t.lastCrumb(*view)), FS::displayPath(t.folder())};
     }},
    {"disk map legend path",
     [](PlainTextTest& t) {
         const std::unique_ptr<DiskMapView> view = t.mapOf(t.folder());
         auto* canvas = namedChild<DiskMapCanvas>(*view, QStringLiteral("diskMapCanvas"));
         sendMouse(canvas, QEvent::MouseMove, canvas->rects().first().center());
         settle();
         auto* path = view->findChild<QWidget*>(QStringLiteral("legendHover"))->findChild<ElidedLabel*>();
         return ShownText{hoveredToolTip(path), FS::displayPath(t.folder() + "/entry.bin")};
     }},
    {"progress message",
     [](PlainTextTest& t) {
         ProgressPane pane(QStringLiteral("Measuring ") + FS::displayPath(t.folder()), std::nullopt);
         pane.resize(400, 300);
         pane.show();
         settle();
         return ShownText{hoveredToolTip(pane.findChild<ElidedLabel*>()), "Measuring " + FS::displayPath(t.folder())};
     }},
    {"preview title",
     [](PlainTextTest& t) { return ShownText{t.hoveredInPreview("previewTitle"), t.markupName}; }},
    {"preview path",
     [](PlainTextTest& t) { return ShownText{t.hoveredInPreview("previewSubtitle"), FS::displayPath(t.folder())}; }},
    {"result row name",
     [](PlainTextTest& t) {
         CleanItem found = AppTest::item(QStringLiteral("hostile"), 9'000'000);
         found.name = t.markupName;
         return ShownText{t.hoveredRow(found, ResultsDelegate::Part::name), t.markupName};
     }},
    {"result row detail",
     [](PlainTextTest& t) {
         CleanItem found = AppTest::item(QStringLiteral("hostile"), 9'000'000);
         found.detail = t.markupName.repeated(3);
         return ShownText{t.hoveredRow(found, ResultsDelegate::Part::detail), t.markupName.repeated(3)};
     }},
    {"result row removal line",
     [](PlainTextTest& t) {
         CleanItem found = AppTest::item(QStringLiteral("hostile"), 9'000'000);
         found.urls = {t.folder()};
         return ShownText{t.hoveredRow(found, ResultsDelegate::Part::preview), FS::displayPath(t.folder())};
     }},
    {"release notes",
     [](PlainTextTest& t) {
         AppModel& app = t.appModel();
         app.setAvailableUpdate(Release{QStringLiteral("2.0"), {}, t.markupName.repeated(3), {}});
         UpdateBanner banner(app);
         banner.resize(700, 80);
         banner.show();
         settle();
         return ShownText{hoveredToolTip(namedChild<ClampedLabel>(banner, QStringLiteral("updateNotes"))), t.markupName.repeated(3).trimmed()};
     }},
    {"release version",
     [](PlainTextTest& t) {
         AppModel& app = t.appModel();
         app.setAvailableUpdate(Release{t.markupName, {}, {}, {}});
         UpdateBanner banner(app);
         return ShownText{shownByLabel(banner.findChild<QLabel*>(QStringLiteral("updateTitle"))),
                      "Pulvo " + t.markupName + " is available"};
     }},
    {"volume name",
     [](PlainTextTest& t) {
         HeaderView header(t.appModel(t.markupName));
         return ShownText{shownByLabel(header.findChild<QLabel*>(QStringLiteral("volumeName"))), t.markupName};
     }},
    {"delete confirmation",
     [](PlainTextTest& t) {
         AppModel& app = t.appModel();
         CleanItem found = AppTest::item(QStringLiteral("hostile"), 9'000'000);
         found.name = t.markupName;
         t.scanFinds(app, found);
         MainWindow window(app);
         window.show();
         app.setItemsSelected(app.items(), true);
         app.requestDelete();
         EXPECT_TRUE(AppTest::waitFor([&window] { return window.deleteConfirmation() != nullptr; }));
         QLabel* message = window.deleteConfirmation()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
         return ShownText{shownByLabel(message),
                      Alerts::deleteConfirmationMessage(app.selectedItems(), app.selectedBytes(), app.disposal())};
     }},
    {"project folders line",
     [](PlainTextTest& t) {
         AppModel& app = t.appModel();
         app.setWholeHome(false);
         app.setProjectRoots({t.folder()});
         WelcomeView welcome(app);
         welcome.resize(700, 500);
         welcome.show();
         settle();
         return ShownText{hoveredToolTip(namedChild<ElidedLabel>(welcome, QStringLiteral("projectLine"))), "Project folders: " + FS::displayPath(t.folder())};
     }},
};

INSTANTIATE_TEST_SUITE_P(Everywhere, PlainTextPlaces, ::testing::ValuesIn(places),
                         [](const ::testing::TestParamInfo<MarkupPlace>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_'));
                             return name.toStdString();
                         });

TEST_F(PlainTextTest, AnAmpersandInABreadcrumbIsShownNotAMnemonic)
{
    makeDir(home("R&D"));
    const std::unique_ptr<DiskMapView> view = mapOf(home("R&D"));
    QToolButton* crumb = lastCrumb(*view);
    EXPECT_EQ(shownByButton(crumb->text()), "R&D");
    EXPECT_TRUE(crumb->shortcut().isEmpty());
}

// The helper itself, for texts that Qt reads as markup and texts it does not.
TEST_F(PlainTextTest, TooltipsAndActionTextsKeepEveryCharacter)
{
    const QStringList texts{QStringLiteral("plain name.txt"),
                            QStringLiteral("<b>x</b>"),
                            QStringLiteral("  <img src=fifo>\nsecond line  with  blanks\n\nafter a gap"),
                            QStringLiteral("a &lt; b & c"),
                            QStringLiteral("<i>tab</i>\there"),
                            QStringLiteral("tab\there")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = PlainText::toolTip(text);
        EXPECT_EQ(shownAsQtShowsIt(tip).toStdString(), text.toStdString());
        EXPECT_EQ(shownByButton(PlainText::actionText(text)).toStdString(), text.toStdString());
    }
}

}
