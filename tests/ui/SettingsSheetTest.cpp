// The settings sheet writes the model only when the user acts, and shows the
// model's values without changing them.
#include "SheetTestSupport.h"
#include "app/Vendor.h"
#include "model/FS.h"
#include "ui/ElidedLabel.h"
#include "ui/SettingsSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QListView>
#include <QScopeGuard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using AppTest::waitFor;

class SettingsSheetTest : public SheetTest {
protected:
    std::unique_ptr<SettingsSheet> openSheet(AppModel& model, std::function<void()> openHelp = {})
    {
        auto sheet = std::make_unique<SettingsSheet>(model, std::move(openHelp), nullptr);
        sheet->show();
        return sheet;
    }
};

TEST_F(SettingsSheetTest, AStoredValueNoMenuOffersIsShownWithoutAChoiceAndKeptUntilTheUserPicks)
{
    stored()->setValue(QStringLiteral("largeThresholdMB"), 750);
    stored()->setValue(QStringLiteral("lowSpaceGB"), 15);
    stored()->setValue(QStringLiteral("language"), QStringLiteral("fr"));
    auto model = makeModel();
    auto sheet = openSheet(*model);

    for (const char* name : {"largeThreshold", "lowSpaceGB", "language"})
        EXPECT_EQ(child<QComboBox>(*sheet, name)->currentIndex(), -1) << name;
    // Another setting changes and the sheet refreshes: the odd values stay.
    QTest::mouseClick(child<QCheckBox>(*sheet, "lowSpaceAlert"), Qt::LeftButton);
    EXPECT_TRUE(model->lowSpaceAlert());
    EXPECT_EQ(model->largeThresholdMB(), 750);
    EXPECT_EQ(stored()->value(QStringLiteral("largeThresholdMB")).toLongLong(), 750);
    EXPECT_EQ(stored()->value(QStringLiteral("lowSpaceGB")).toLongLong(), 15);
    EXPECT_EQ(stored()->value(QStringLiteral("language")).toString(), "fr");

    // The user picks a choice from the keyboard: only now the value changes.
    auto* large = child<QComboBox>(*sheet, "largeThreshold");
    large->setFocus();
    QTest::keyClick(large, Qt::Key_Down);
    EXPECT_EQ(model->largeThresholdMB(), 250);
    EXPECT_EQ(stored()->value(QStringLiteral("largeThresholdMB")).toLongLong(), 250);
    EXPECT_EQ(large->currentText(), "250 MB");
}

TEST_F(SettingsSheetTest, OpeningAndFollowingTheModelWritesNothing)
{
    auto model = makeModel();
    const QStringList before = storedKeys();
    auto sheet = openSheet(*model);
    // Changes made elsewhere reach the sheet; the sheet must not answer with writes.
    fakes.fullDiskAccess = false;
    model->refreshFullDiskAccess();
    model->setLowSpaceAlert(true);
    model->setIgnored({QStringLiteral("b")});
    QApplication::processEvents();

    QStringList expected = before;
    expected << "ignored" << "lowSpaceAlert";
    expected.sort();
    EXPECT_EQ(storedKeys(), expected);
    EXPECT_TRUE(child<QCheckBox>(*sheet, "lowSpaceAlert")->isChecked());
    EXPECT_TRUE(child<QComboBox>(*sheet, "lowSpaceGB")->isEnabled());
}

TEST_F(SettingsSheetTest, TheThresholdMenuIsDisabledWhileTheAlertIsOffAndKeepsItsValue)
{
    auto model = makeModel();
    model->setLowSpaceGB(50);
    auto sheet = openSheet(*model);
    auto* threshold = child<QComboBox>(*sheet, "lowSpaceGB");
    EXPECT_FALSE(threshold->isEnabled());
    EXPECT_EQ(threshold->currentText(), "50 GB");

    auto* alert = child<QCheckBox>(*sheet, "lowSpaceAlert");
    QTest::mouseClick(alert, Qt::LeftButton);
    EXPECT_TRUE(threshold->isEnabled());
    QTest::mouseClick(alert, Qt::LeftButton);
    EXPECT_FALSE(model->lowSpaceAlert());
    EXPECT_FALSE(threshold->isEnabled());
    EXPECT_EQ(model->lowSpaceGB(), 50);
}

TEST_F(SettingsSheetTest, GrantClosesTheSheetBeforeAskingForTheOnboarding)
{
    fakes.fullDiskAccess = false;
    auto model = makeModel();
    model->setShowOnboarding(false);
    auto sheet = openSheet(*model);
    EXPECT_EQ(child<QLabel>(*sheet, "fullDiskAccess")->text(), "Not granted");
    auto* grant = child<QPushButton>(*sheet, "grant");
    ASSERT_TRUE(grant->isVisible());

    bool sheetOpenWhenAsked = true;
    QObject::connect(model.get(), &AppModel::showOnboardingChanged, sheet.get(),
                     [&] { sheetOpenWhenAsked = sheet->isVisible(); });
    QTest::mouseClick(grant, Qt::LeftButton);
    EXPECT_TRUE(model->showOnboarding());
    EXPECT_FALSE(sheetOpenWhenAsked);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

TEST_F(SettingsSheetTest, GrantIsGoneOnceTheModelKnowsAccessWasGranted)
{
    fakes.fullDiskAccess = false;
    auto model = makeModel();
    auto sheet = openSheet(*model);
    fakes.fullDiskAccess = true;
    model->refreshFullDiskAccess();
    EXPECT_EQ(child<QLabel>(*sheet, "fullDiskAccess")->text(), "Granted");
    EXPECT_FALSE(child<QPushButton>(*sheet, "grant")->isVisible());
}

TEST_F(SettingsSheetTest, ReturnPressesDoneWhereverTheFocusIs)
{
    auto model = makeModel();
    for (const char* focused : {"wholeHome", "addFolder", "largeThreshold"}) {
        auto sheet = openSheet(*model);
        QWidget* widget = child(*sheet, focused);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_Return);
        EXPECT_FALSE(sheet->isVisible()) << focused;
        EXPECT_EQ(sheet->result(), QDialog::Accepted) << focused;
    }
}

TEST_F(SettingsSheetTest, FoldersAreAddedOnceAndRemovedAtOnce)
{
    stored()->setValue(QStringLiteral("projectRoots"), QStringList());
    auto model = makeModel();
    auto sheet = openSheet(*model);
    EXPECT_TRUE(child<QLabel>(*sheet, "noFolders")->isVisible());

    const QString a = home("work"), b = home("code");
    QString startedIn, prompt;
    QList<QStringList> answers = {{a}, {a, b, b + "/"}, {}};
    sheet->setFolderChooser([&](const QString& start, const QString& confirm) {
        startedIn = start;
        prompt = confirm;
        return answers.takeFirst();
    });
    auto* add = child<QPushButton>(*sheet, "addFolder");
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(startedIn, FS::home());
    EXPECT_EQ(prompt, "Add");
    EXPECT_EQ(model->projectRoots(), QStringList({a}));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(model->projectRoots(), QStringList({a, b}));
    QTest::mouseClick(add, Qt::LeftButton); // cancelled
    EXPECT_EQ(model->projectRoots(), QStringList({a, b}));
    EXPECT_EQ(shown(*sheet, "projectFolder").size(), 2);
    EXPECT_EQ(shown(*sheet, "noFolders").size(), 0);

    auto removeButtons = shown<QToolButton>(*sheet, "removeFolder");
    ASSERT_EQ(removeButtons.size(), 2);
    QTest::mouseClick(removeButtons.first(), Qt::LeftButton);
    EXPECT_EQ(model->projectRoots(), QStringList({b}));
    EXPECT_EQ(stored()->value(QStringLiteral("projectRoots")).toStringList(), QStringList({b}));
}

TEST_F(SettingsSheetTest, IgnoredItemsAreListedByIdInCodePointOrderAndRestored)
{
    auto model = makeModel();
    model->setIgnored({QStringLiteral("b-cache"), QStringLiteral("a-logs"), QStringLiteral("C-large")});
    model->setIgnoredNames({{QStringLiteral("b-cache"), QStringLiteral("Another cache")},
                            {QStringLiteral("a-logs"), QStringLiteral("Zed logs")}});
    auto sheet = openSheet(*model);
    QStringList names;
    for (QLabel* label : shown<QLabel>(*sheet, "ignoredName"))
        names << label->text();
    // By id, capitals first; the id stands in for a missing name.
    EXPECT_EQ(names, QStringList({"C-large", "Zed logs", "Another cache"}));

    QTest::mouseClick(shown<QPushButton>(*sheet, "restore").at(1), Qt::LeftButton);
    EXPECT_EQ(AppTest::sorted(model->ignored()), QStringList({"C-large", "b-cache"}));
    EXPECT_EQ(shown(*sheet, "ignoredName").size(), 2);
}

TEST_F(SettingsSheetTest, TheUpdateCheckShowsItsProgressThenOneStatusLine)
{
    // A port where nobody listens: the check fails.
    auto services = fakes.services();
    services.updateBaseURL = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    AppModel model(services);
    auto sheet = openSheet(model);
    auto* check = child<QPushButton>(*sheet, "checkUpdates");
    auto* spinner = child(*sheet, "updateSpinner");
    auto* status = child<ElidedLabel>(*sheet, "updateStatus");
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_FALSE(status->isVisible());

    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_FALSE(status->isVisible());
    ASSERT_TRUE(waitFor([&] { return check->isEnabled(); }));
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), "Site unreachable. Try again.");
}

TEST_F(SettingsSheetTest, UpdateStatusTexts)
{
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::upToDate()), "Pulvo is up to date.");
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::failed()), "Site unreachable. Try again.");
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::update(Release{QStringLiteral("2.1"), {}, {}, {}})),
              "Version 2.1 is available.");
}

TEST(SettingsSheetItalian, UpdateStatusTexts)
{
    L10n::setItalianForTesting(true);
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::update(Release{QStringLiteral("2.1"), {}, {}, {}})),
              "Disponibile la versione 2.1.");
    EXPECT_EQ(SettingsSheet::updateStatusText(Updater::Outcome::upToDate()), "Pulvo è aggiornato.");
}

TEST_F(SettingsSheetTest, TheHelpButtonOpensTheHelpWindowAndTheLinksGoToTheSite)
{
    auto model = makeModel();
    int helpRequests = 0;
    auto sheet = openSheet(*model, [&] { ++helpRequests; });
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &opened, "open");
    QTest::mouseClick(button(*sheet, "Pulvo Help"), Qt::LeftButton);
    QTest::mouseClick(button(*sheet, "Pulvo website"), Qt::LeftButton);
    QTest::mouseClick(button(*sheet, "Email support"), Qt::LeftButton);
    EXPECT_EQ(helpRequests, 1);
    EXPECT_EQ(opened.urls, QList<QUrl>({Vendor::siteURL(), Vendor::supportMailURL()}));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

}

namespace {

TEST(SettingsFolderDialog, OffersFoldersOnlyAndReturnsSeveralAtOnce)
{
    WidgetTestApp app;
    TestSupport::ScratchDir scratch(QStringLiteral("folders"));
    for (const char* name : {"alpha", "beta", "gamma"})
        TestSupport::makeDir(scratch(QString::fromLatin1(name)));
    TestSupport::writeFile(scratch("file.txt"), 10);

    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // A failed check below must not leave the dialog waiting for a user.
        auto closeOnFailure = qScopeGuard([dialog] {
            if (dialog->isVisible())
                QMetaObject::invokeMethod(dialog, "reject");
        });
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Add");
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 3; }, 10000));
        // The folder model fills and sorts itself in the background: pick rows by name.
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            const QString name = index.data().toString();
            listed << name;
            if (name != QLatin1String("beta"))
                view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        listed.sort();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const QStringList chosen = SettingsSheet::folderDialog(nullptr)(scratch.path(), QStringLiteral("Add"));
    EXPECT_EQ(listed, QStringList({"alpha", "beta", "gamma"}));
    QStringList chosenSorted = chosen;
    chosenSorted.sort();
    EXPECT_EQ(chosenSorted, QStringList({scratch("alpha"), scratch("gamma")}));
}

}
