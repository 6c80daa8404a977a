// The application shell: menus, the tray menu, the help window and the rule
// for the last window.
#include "SheetTestSupport.h"
#include "ui/help/GuideView.h"
#include "ui/main/MainWindow.h"
#include "ui/sheets/SettingsSheet.h"
#include "ui/shell/MenuBarContent.h"
#include "ui/shell/PulvoApp.h"

#include <QDialogButtonBox>
#include <functional>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QSet>
#include <QTimer>

namespace {

using AppTest::waitFor;

// Fixture for the shell tests. It owns the running PulvoApp in app_, so the app lives until the
// fixture ends or a test resets app_. The language loops reset app_ at the end of each case, so
// the next case builds its app from scratch.
class ShellTest : public SheetTest {
protected:
    // Builds services from the fakes, replacing only the update feed's base URL. The default is an
    // empty QUrl. Assigning app_ destroys any earlier app, but only after the new one has been
    // constructed, so tests that start twice reset app_ in between.
    PulvoApp& startApp(const QUrl& updateBaseURL = {})
    {
        AppModel::Services services = fakes.services();
        // Only the update-check test passes a URL here, and it gives an address where nothing
        // answers.
        services.updateBaseURL = updateBaseURL;
        app_ = std::make_unique<PulvoApp>();
        app_->start(std::move(services));
        return *app_;
    }

    // The Help menu is found by object name under the main window's menu bar, not by its
    // translated title, so it works in either language.
    static QMenu* helpMenu(PulvoApp& app) { return namedChild<QMenu>(*app.mainWindow().menuBar(), "helpMenu"); }

    // Every message box on screen, whatever its parent.
    static QList<QMessageBox*> visibleAlerts()
    {
        // Parented message boxes are windows too, so they appear among the top-level widgets
        // alongside unparented ones. Only the visible ones are kept.
        QList<QMessageBox*> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                shown.append(box);
        return shown;
    }

    // The entries as the menu shows them: a mnemonic only underlines its letter.
    static QStringList shownTexts(const QMenu& menu)
    {
        // Every '&' is dropped, so "&Quit" becomes "Quit", which matches the expected lists
        // written as the user reads them.
        QStringList texts = menuTexts(menu);
        for (QString& text : texts)
            text.remove(QLatin1Char('&'));
        return texts;
    }

    // The low-space tests build and start the app by hand but still assign it here, so the fixture
    // owns it like any other.
    std::unique_ptr<PulvoApp> app_;
};

// Alt and a letter open each menu, and a letter then picks its entry; the
// visible texts are those of the menus, only underlined.
TEST_F(ShellTest, EveryMenuAndEntryHasAMnemonicNoneSharedWithinAMenuInEitherLanguage)
{
    // Per language, the menu bar titles, then the File and Help entries as shown. Separators are
    // written as "—".
    const struct {
        bool italian;
        QStringList titles, file, help;
    } cases[] = {
        {false, {"File", "Help"}, {"Quit"},
         {"Pulvo Help", "Online guide", "—", "Check for Updates…", "—", "Email support"}},
        {true, {"File", "Aiuto"}, {"Esci"},
         {"Guida di Pulvo", "Guida online", "—", "Controlla aggiornamenti…", "—", "Scrivi all'assistenza"}},
    };
    // Each entry's letter, and no letter twice.
    const auto letters = [](const QList<QAction*>& actions, const char* where) {
        // A fresh set per menu, so two menus may reuse a letter but two entries of one menu may
        // not.
        QSet<QKeySequence> seen;
        for (const QAction* action : actions) {
            // Separators carry no text and would otherwise fail the empty-mnemonic check.
            if (action->isSeparator())
                continue;
            // mnemonic() yields Alt plus the letter after '&', for example "&Quit" gives Alt+Q. It
            // is empty when the text has no marked letter.
            const QKeySequence letter = QKeySequence::mnemonic(action->text());
            EXPECT_FALSE(letter.isEmpty()) << where << ": " << action->text().toStdString();
            EXPECT_FALSE(seen.contains(letter)) << where << ": " << action->text().toStdString();
            seen.insert(letter);
        }
    };
    // The language is set before startApp, so each case's app is built with that language's texts.
    for (const auto& c : cases) {
        L10n::setItalianForTesting(c.italian);
        QMenuBar& bar = *startApp().mainWindow().menuBar();
        QStringList titles;
        for (const QAction* menu : bar.actions())
            titles << QString(menu->text()).remove(QLatin1Char('&'));
        EXPECT_EQ(titles, c.titles) << c.italian;
        EXPECT_EQ(shownTexts(*namedChild<QMenu>(bar, "fileMenu")), c.file) << c.italian;
        EXPECT_EQ(shownTexts(*namedChild<QMenu>(bar, "helpMenu")), c.help) << c.italian;
        letters(bar.actions(), "menu bar");
        // The menu bar's own entries are checked first (above), then each menu's entries against
        // one another.
        for (const QAction* menu : bar.actions())
            letters(menu->menu()->actions(), qPrintable(menu->text()));
        // Drops this case's app before the next language builds its own.
        app_.reset();
    }
}

// Quit's shortcut is not the main window's alone: it ends the run from the
// help window, and from a sheet that blocks the main window.
TEST_F(ShellTest, CtrlQQuitsFromTheHelpWindowAndFromASheet)
{
    PulvoApp& app = startApp();
    MainWindow& window = app.mainWindow();
    // Quitting closes every window: each case opens its own.
    const std::function<QWidget*()> opens[] = {
        [&app] {
            app.showHelp();
            return static_cast<QWidget*>(app.helpWindow());
        },
        [&window]() -> QWidget* {
            // The main window must be shown before its settings sheet, which is then awaited until
            // visible.
            window.show();
            window.setShowSettings(true);
            waitFor([&window] { return window.settingsSheet() && window.settingsSheet()->isVisible(); });
            return window.settingsSheet();
        },
    };
    for (const auto& open : opens) {
        QWidget* active = open();
        ASSERT_NE(active, nullptr);
        // The shortcut's reach depends on which window is active, so activation is asserted rather
        // than assumed under the test platform.
        QApplication::setActiveWindow(active);
        ASSERT_EQ(QApplication::activeWindow(), active);
        // A zero timer runs only once exec() below spins, so the keystroke is handled inside the
        // very loop that quitting must end.
        QTimer::singleShot(0, active, [active] {
            QWidget* focus = QApplication::focusWidget();
            // The key goes to the focused control if it lies in the active window, otherwise to
            // the window itself. Either way it starts from that window, not from the main window.
            QTest::keyClick(focus && focus->window() == active ? focus : active, Qt::Key_Q, Qt::ControlModifier);
        });
        // Only if nothing quits: give up with another status.
        QTimer giveUp;
        // A fallback that ends the loop with status 7 after ten seconds. A missing quit then fails
        // the check below instead of hanging the run.
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        giveUp.start(10000);
        // Status 0 comes only from the application's own quit. The window's class name tells which
        // case failed.
        EXPECT_EQ(QApplication::exec(), 0) << active->metaObject()->className();
    }
}

// Shift+F10 asks for the context menu as the menu key does, in every window
// the application makes (a text field's own menu here).
TEST_F(ShellTest, ShiftF10OpensTheContextMenuOfTheFocusedControl)
{
    PulvoApp& app = startApp();
    auto* field = namedChild<QLineEdit>(app.mainWindow(), QStringLiteral("searchField"));
    // Shift+F10 goes to the search field, and the popup it opens is then the active popup widget.
    QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().isEmpty());
    // Closed here so the popup does not outlive the test.
    menu->close();
}

TEST_F(ShellTest, FileMenuOffersOnlyQuitAndHelpMenuHasItsFourEntries)
{
    PulvoApp& app = startApp();
    QMenuBar& bar = *app.mainWindow().menuBar();
    auto* file = namedChild<QMenu>(bar, "fileMenu");
    EXPECT_EQ(shownTexts(*file), QStringList({"Quit"}));
    // Quit's shortcut is Ctrl+Q on the action itself, which the Ctrl+Q test relies on from other
    // windows.
    EXPECT_EQ(namedChild<QAction>(*file, "quitAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(shownTexts(*namedChild<QMenu>(bar, "helpMenu")),
              QStringList({"Pulvo Help", "Online guide", "—", "Check for Updates…", "—", "Email support"}));
    // The ternary guards menu bar entries without a submenu. No entry in any menu may offer a
    // "New" command.
    for (QAction* menu : bar.actions())
        for (QAction* action : menu->menu() ? menu->menu()->actions() : QList<QAction*>())
            EXPECT_FALSE(action->text().contains(QLatin1String("New"))) << action->text().toStdString();
    // File must be the first title on the bar.
    EXPECT_EQ(bar.actions().first()->menu(), file);
}

TEST_F(ShellTest, TheHelpWindowIsOneWindowBroughtForwardAndBuiltAgainAfterClosing)
{
    PulvoApp& app = startApp();
    // The help window is built lazily: none exists until help is first asked for.
    EXPECT_EQ(app.helpWindow(), nullptr);
    // The first Help entry is "Pulvo Help", so triggering it must build and show the window.
    helpMenu(app)->actions().first()->trigger();
    GuideView* first = app.helpWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // Asking again reuses the open window instead of building a second one.
    app.showHelp();
    EXPECT_EQ(app.helpWindow(), first);

    first->close();
    // Runs the pending deferred deletes, so the closed window is really gone before the app is
    // asked for it. The app must then report no help window and build a new one on request.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app.helpWindow(), nullptr);
    app.showHelp();
    EXPECT_NE(app.helpWindow(), nullptr);
}

TEST_F(ShellTest, TheSettingsSheetsHelpButtonOpensTheHelpWindow)
{
    PulvoApp& app = startApp();
    MainWindow& window = app.mainWindow();
    window.setShowSettings(true);
    ASSERT_TRUE(waitFor([&window] { return window.settingsSheet() && window.settingsSheet()->isVisible(); }));
    // The sheet's help button is found by its English text, which the fixture's English setting
    // makes stable.
    QTest::mouseClick(button(*window.settingsSheet(), "Pulvo Help"), Qt::LeftButton);
    ASSERT_NE(app.helpWindow(), nullptr);
    EXPECT_TRUE(app.helpWindow()->isVisible());
    // Accepting closes the sheet so it does not stay open past the test.
    window.settingsSheet()->accept();
}

TEST_F(ShellTest, TheTrayMenuFollowsTheDiskFiguresTheHistoryAndThePhase)
{
    // The gate holds the fake scan until opened, so the tray menu can be checked mid-scan.
    AppTest::Gate gate;
    PulvoApp& app = startApp();
    MenuBarContent& menu = app.trayMenu();
    ASSERT_NE(app.trayIcon(), nullptr);
    EXPECT_EQ(app.trayIcon()->contextMenu(), &menu);
    // The tooltip is the application name, then the free-space line. The fakes report 500 GB free
    // of 1 TB.
    EXPECT_EQ(app.trayIcon()->toolTip(), "Pulvo\n500 GB free of 1 TB");
    auto* freeSpace = namedChild<QAction>(menu, "freeSpaceAction");
    auto* freed = namedChild<QAction>(menu, "freedAction");
    auto* open = namedChild<QAction>(menu, "openAction");
    auto* scan = namedChild<QAction>(menu, "scanAction");
    auto* quit = namedChild<QAction>(menu, "quitAction");
    EXPECT_EQ(freeSpace->text(), "500 GB free of 1 TB");
    // With an empty history the "freed" line is hidden.
    EXPECT_FALSE(freed->isVisible());
    const QList<QAction*> actions = menu.actions();
    // Seven entries. Only positions 2 to 6 are pinned: separator, Open, Scan, separator, Quit.
    ASSERT_EQ(actions.size(), 7);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3], open);
    EXPECT_EQ(actions[4], scan);
    EXPECT_TRUE(actions[5]->isSeparator());
    EXPECT_EQ(actions[6], quit);
    EXPECT_TRUE(scan->isEnabled());

    // One entry of 1 byte removed permanently shows the freed line as "Freed with Pulvo: 1 byte".
    app.model().setHistory({HistoryEntry{QUuid::createUuid(), fakes.now, 1, 1, Disposal::permanently}});
    EXPECT_TRUE(freed->isVisible());
    EXPECT_EQ(freed->text(), "Freed with Pulvo: 1 byte");
    // Replacing the history with a single 5 GB move to the trash hides the line again.
    app.model().setHistory({HistoryEntry{QUuid::createUuid(), fakes.now, 5'000'000'000, 1, Disposal::toTrash}});
    EXPECT_FALSE(freed->isVisible());

    // The next scan returns one item "a" of 10,000,000 bytes, but only after the gate opens.
    fakes.holdScans(gate, {AppTest::item(QStringLiteral("a"), 10'000'000)});
    app.model().startScan();
    // While scanning, only Scan is disabled. Open and Quit stay usable.
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(quit->isEnabled());
    gate.open();
    ASSERT_TRUE(AppTest::waitIdle(app.model()));
    EXPECT_TRUE(scan->isEnabled());

    AppTest::Gate deleting;
    // The fake deletion blocks on its own gate and returns an empty outcome, so the phase stays
    // "deleting" while it is checked.
    fakes.deleteItems = [&deleting](const QList<CleanItem>&, Disposal, const QStringList&, const Deleter::Progress&) {
        deleting.wait();
        return Deleter::Outcome{};
    };
    // Selects the scanned item so performDelete has something to delete.
    app.model().selectVisible();
    app.model().performDelete();
    ASSERT_EQ(app.model().phase(), AppModel::Phase::deleting);
    EXPECT_FALSE(scan->isEnabled());
    // Releases the blocked deletion and waits until idle, so the test ends with no work in flight.
    deleting.open();
    ASSERT_TRUE(AppTest::waitIdle(app.model()));
}

TEST_F(ShellTest, ScanNowFromTheDiskMapOpensTheWindowOnTheCleanupTabAndScans)
{
    PulvoApp& app = startApp();
    // The map tab is chosen and the window closed, so the tray action must both reopen the window
    // and switch tabs.
    app.model().setTab(AppModel::Tab::map);
    app.mainWindow().close();
    ASSERT_FALSE(app.mainWindow().isVisible());
    // Scan from the tray shows the window, moves to the cleanup tab and runs exactly one scan, as
    // counted by fakes.scans.
    namedChild<QAction>(app.trayMenu(), "scanAction")->trigger();
    EXPECT_TRUE(app.mainWindow().isVisible());
    EXPECT_EQ(app.model().tab(), AppModel::Tab::clean);
    ASSERT_TRUE(AppTest::waitIdle(app.model()));
    EXPECT_EQ(fakes.scans, 1);

    app.mainWindow().close();
    // Open alone brings the closed window back.
    namedChild<QAction>(app.trayMenu(), "openAction")->trigger();
    EXPECT_TRUE(app.mainWindow().isVisible());
}

TEST_F(ShellTest, TheTrayIconComesAndGoesWithTheSetting)
{
    PulvoApp& app = startApp();
    ASSERT_NE(app.trayIcon(), nullptr);
    // Turning the setting off removes the icon, and turning it on builds a new one.
    app.model().setShowMenuBar(false);
    EXPECT_EQ(app.trayIcon(), nullptr);
    app.model().setShowMenuBar(true);
    ASSERT_NE(app.trayIcon(), nullptr);
    fakes.available = 1'000'000'000;
    // After free space drops to 1 GB, a low-space check refreshes the tooltip to match.
    app.model().checkLowSpace();
    EXPECT_EQ(app.trayIcon()->toolTip(), "Pulvo\n1 GB free of 1 TB");
}

TEST_F(ShellTest, AVolumeLowAtStartIsNotifiedOnceTheTrayIsThere)
{
    // Where the desktop has no notification service the tray icon shows the
    // notice, so the first check must not post before the shell made it.
    class TrayWatcher : public Notifier {
    public:
        // Records whether the tray icon existed when the notice was posted, then reports success
        // through outcome.
        void post(const QString&, const QString&, const QString&, Outcome outcome) override
        {
            trayAtPost.append(trayShown());
            outcome(true);
        }
        void requestAuthorization() override {}
        std::function<bool()> trayShown;
        QList<bool> trayAtPost;
    };
    // Alerts on, and 1 GB free is below the default 20 GB threshold, so the first check posts.
    stored()->setValue(QStringLiteral("lowSpaceAlert"), true);
    fakes.available = 1'000'000'000;
    const auto watcher = std::make_shared<TrayWatcher>();
    app_ = std::make_unique<PulvoApp>();
    // Set before start(), since the post may come during start and must read the app being
    // started.
    watcher->trayShown = [this] { return app_->trayIcon() != nullptr; };
    AppModel::Services services = fakes.services();
    services.notifier = watcher;
    app_->start(std::move(services));
    ASSERT_TRUE(waitFor([&] { return !watcher->trayAtPost.isEmpty(); }));
    // Exactly one post, made once the tray icon existed.
    EXPECT_EQ(watcher->trayAtPost, QList<bool>{true});
    // A post reported as shown latches the episode as notified.
    EXPECT_TRUE(app_->model().lowSpaceNotified());
}

// With no notification service (no session bus to reach) and no tray to show
// the message (the offscreen platform has none, though the icon is made), the
// low-space episode stays open and a later check tries again.
TEST_F(ShellTest, ALowSpaceNoticeThatNothingCouldShowIsTriedAgain)
{
    // Points the session bus at a path that does not exist, so the desktop's notification service
    // cannot be reached.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pulvo-test-bus");
    stored()->setValue(QStringLiteral("lowSpaceAlert"), true);
    fakes.available = 1'000'000'000;
    AppModel::Services services = fakes.services();
    services.notifier = nullptr; // the desktop's own
    app_ = std::make_unique<PulvoApp>();
    app_->start(std::move(services));
    // The spy counts every change of the notified flag. Each try that nothing shows gives one set
    // and one clear.
    QSignalSpy latch(&app_->model(), &AppModel::lowSpaceNotifiedChanged);
    ASSERT_NE(app_->trayIcon(), nullptr);
    // The offscreen platform has no system tray, so the tray message cannot show the notice
    // either.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());

    // Marked while the notice goes out, then opened again (the window's
    // activation may have checked once more).
    ASSERT_TRUE(waitFor([&] { return latch.count() >= 2; }));
    // Lets any pair still in flight finish before the parity check.
    QCoreApplication::processEvents();
    // An even count means every set was followed by its clear.
    EXPECT_EQ(latch.count() % 2, 0);
    EXPECT_FALSE(app_->model().lowSpaceNotified());
    const qsizetype before = latch.count();
    app_->model().checkLowSpace();
    // One further check makes exactly one more try: one set and one clear, ending unnotified.
    EXPECT_EQ(latch.count(), before + 2);
    EXPECT_FALSE(app_->model().lowSpaceNotified());
    // With no tray available the tray message reports that it showed nothing.
    EXPECT_FALSE(app_->showTrayMessage(QStringLiteral("Disk almost full"), QStringLiteral("Body")));
}

TEST_F(ShellTest, TheTrayIconWarnsStrictlyBelowTheThreshold)
{
    // A bare model without the shell, enough for the icon's symbol.
    auto model = makeModel();
    ASSERT_EQ(model->lowSpaceGB(), 20);
    // Exactly 20 GB, taken as 20,000,000,000 bytes, is not below a 20 GB threshold, so the normal
    // symbol stays.
    fakes.available = 20'000'000'000;
    model->checkLowSpace();
    EXPECT_EQ(MenuBarContent::symbol(*model), "internaldrive");
    // One byte fewer is below the threshold and shows the warning symbol.
    fakes.available = 19'999'999'999;
    model->checkLowSpace();
    EXPECT_EQ(MenuBarContent::symbol(*model), "externaldrive.badge.exclamationmark");
    // Lowering the threshold to 10 GB restores the normal symbol without another check, since
    // 19,999,999,999 bytes is above it.
    model->setLowSpaceGB(10);
    EXPECT_EQ(MenuBarContent::symbol(*model), "internaldrive");
    // A threshold beyond any disk (hand-edited) is never reached.
    model->setLowSpaceGB(std::numeric_limits<qint64>::max() / 2);
    EXPECT_EQ(MenuBarContent::symbol(*model), "internaldrive");
}

TEST_F(ShellTest, TheLastWindowRuleReadsTheStoredValue)
{
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        bool quits;
    };
    // Only a stored boolean false makes the last window quit the run. The text "false" counts as
    // not false.
    const Case cases[] = {
        {"absent", std::nullopt, false},
        {"true", QVariant(true), false},
        {"false", QVariant(false), true},
        {"a text", QVariant(QStringLiteral("false")), false},
    };
    for (const Case& c : cases) {
        auto settings = stored();
        // Clears the key first so the "absent" case really reads nothing.
        settings->remove(QStringLiteral("showMenuBar"));
        if (c.stored)
            settings->setValue(QStringLiteral("showMenuBar"), *c.stored);
        // A new reader built after the write, so each case reads what was just stored.
        StoredSettings fresh;
        // The first argument says whether a tray icon is there.
        EXPECT_EQ(PulvoApp::quitsAfterLastWindowClosed(true, fresh), c.quits) << c.name;
        // Without a tray nothing would be left to reopen a window from.
        EXPECT_TRUE(PulvoApp::quitsAfterLastWindowClosed(false, fresh)) << c.name;
    }
    // Turning the tray icon off in the settings stores false: now the last window ends the run.
    auto model = makeModel();
    // The setting is stored at once: both a new reader and the model's own stored settings see
    // false.
    model->setShowMenuBar(false);
    StoredSettings fresh;
    EXPECT_TRUE(PulvoApp::quitsAfterLastWindowClosed(true, fresh));
    EXPECT_TRUE(PulvoApp::quitsAfterLastWindowClosed(true, model->storedSettings()));
}

TEST_F(ShellTest, WithoutATrayClosingTheLastWindowEndsTheRun)
{
    PulvoApp& app = startApp();
    // The close is queued so it runs inside exec(). The offscreen run has no tray, so closing the
    // last window must end the loop with status 0.
    QTimer::singleShot(0, &app.mainWindow(), &QWidget::close);
    // Only if nothing quits: give up with another status.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(ShellTest, CheckForUpdatesAnswersWithOneAlertOverTheWindow)
{
    // Nothing listens at the feed's address: the check fails at once.
    PulvoApp& app = startApp(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    QAction* check = nullptr;
    for (QAction* action : helpMenu(app)->actions())
        if (action->text() == QStringLiteral("&Check for Updates…"))
            check = action;
    ASSERT_NE(check, nullptr);
    check->trigger();
    ASSERT_TRUE(waitFor([] { return !visibleAlerts().isEmpty(); }));
    // After the first alert appears, settle lets any further alert show, so the count of one is
    // meaningful.
    settle();
    const QList<QMessageBox*> alerts = visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    // The alert is parented to the main window.
    EXPECT_EQ(alerts.first()->parentWidget(), &app.mainWindow());
    EXPECT_EQ(alerts.first()->text(), "Can't check right now");
    EXPECT_EQ(alerts.first()->informativeText(), "Can't reach the update site. Check your connection and try again.");

    // A second answer while the first is still open takes its place.
    emit app.model().updateAlert(QStringLiteral("Pulvo is up to date"),
                                 QStringLiteral("You already have the latest version (1.0)."));
    settle();
    ASSERT_EQ(visibleAlerts().size(), 1);
    EXPECT_EQ(visibleAlerts().first()->text(), "Pulvo is up to date");
}

// Qt's own dialogs and menus follow the language of the run, not only Pulvo's texts.
TEST_F(ShellTest, QtsOwnChooserAndMenusSpeakTheLanguageOfTheRun)
{
    struct Case {
        bool italian;
        QString title, lookIn, cancel;
        QStringList fieldMenu;
    };
    const Case cases[] = {
        {false, "Find Directory", "Look in:", "Cancel",
         {"&Undo", "&Redo", "—", "Cu&t", "&Copy", "&Paste", "Delete", "—", "Select All"}},
        {true, "Trova cartella", "Cerca in:", "Annulla",
         {"Ann&ulla", "&Rifai", "—", "&Taglia", "&Copia", "&Incolla", "Elimina", "—", "Seleziona tutto"}},
    };
    for (const Case& c : cases) {
        L10n::setItalianForTesting(c.italian);
        // The app is started only for its language setup. The field and dialog below are made
        // outside it.
        startApp();
        QLineEdit field;
        field.setText(QStringLiteral("text"));
        // The standard context menu belongs to the caller, and the unique_ptr deletes it.
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList entries = menuTexts(*menu);
        for (QString& entry : entries)
            entry = entry.section(QLatin1Char('\t'), 0, 0); // without the shortcut
        EXPECT_EQ(entries, c.fieldMenu) << c.italian;

        QStringList seen;
        // Runs once the modal chooser's own event loop spins. It records the chooser's title,
        // "Look in" label and Cancel text, then rejects it.
        QTimer::singleShot(0, [&seen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            seen << dialog->windowTitle() << dialog->labelText(QFileDialog::LookIn)
                 << buttons->button(QDialogButtonBox::Cancel)->text();
            // Rejecting ends the modal loop, so the call below returns.
            QMetaObject::invokeMethod(dialog, "reject");
        });
        // folderDialog returns a callable that opens the chooser on the home folder with "Add" and
        // blocks until it closes.
        SettingsSheet::folderDialog(&app_->mainWindow())(home.path(), QStringLiteral("Add"));
        EXPECT_EQ(seen, QStringList({c.title, c.lookIn, c.cancel})) << c.italian;
        // Drops this case's app before the next language starts its own.
        app_.reset();
    }
}

}
