// The main window in each of its states.
#include "pulvo_shots.h"

#include "model/L10n.h"
#include "ui/diskmap/DiskMapCanvas.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/main/MainWindow.h"
#include "ui/results/ResultsList.h"
#include "ui/results/ResultsModel.h"
#include "ui/results/ResultsView.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QVariantAnimation>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>

namespace {


// An entry of the studio's home that a finding points at, so that its row
// shows the icon and the path a real scan would give it.
CleanItem placed(Studio& studio, CleanItem item, const QString& relative, bool folder = true)
{
    // The entry is made for real under the studio's home, so the row can resolve an icon and path
    // from something that exists on disk.
    const QString path = studio.home() + QLatin1Char('/') + relative;
    if (folder) {
        // mkpath creates every missing level of the folder at once.
        QDir().mkpath(path);
    } else {
        // For a file, only its parent folders are created. Opening with WriteOnly then leaves an
        // empty file there, which is closed when `file` goes out of scope.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
    // The id and the one url both become the created absolute path. Items that are not passed
    // through placed keep whatever Studio::item gave them.
    item.id = path;
    item.urls = {path};
    return item;
}

// Findings of every kind: safe caches, items to review, tool commands and a model.
QList<CleanItem> findings(Studio& studio)
{
    // The fixture hands the scan these items in this order. The Docker and Ollama entries are not
    // placed, because they carry tool-command removal kinds rather than a folder in the home.
    return {
        placed(studio, Studio::item(QStringLiteral("Xcode – DerivedData"), 18'400 * MB, Category::developerTools),
               QStringLiteral("Library/Developer/Xcode/DerivedData")),
        placed(studio, Studio::item(QStringLiteral("npm – cache"), 3'200 * MB, Category::devCaches),
               QStringLiteral(".npm/_cacache")),
        placed(studio, Studio::item(QStringLiteral("Gradle – caches"), 2'750 * MB, Category::devCaches),
               QStringLiteral(".gradle/caches")),
        placed(studio, Studio::item(QStringLiteral("Browser cache"), 1'420 * MB, Category::appCaches),
               QStringLiteral("Library/Caches/com.example.Browser")),
        Studio::item(QStringLiteral("Docker – build cache"), 6'100 * MB, Category::docker, Safety::regenerable,
                     RemovalKind::Docker{DockerTarget::buildCache}),
        Studio::item(QStringLiteral("llama3:8b"), 4'700 * MB, Category::aiModels, Safety::review,
                     RemovalKind::Ollama{QStringLiteral("llama3:8b"), QStringLiteral("/fixture/ollama")}),
        placed(studio, Studio::item(QStringLiteral("installer-2021.dmg"), 950 * MB, Category::downloads, Safety::review),
               QStringLiteral("Downloads/installer-2021.dmg"), false),
        placed(studio, Studio::item(QStringLiteral("web › node_modules"), 640 * MB, Category::projects),
               QStringLiteral("Projects/web/node_modules")),
        placed(studio, Studio::item(QStringLiteral("Temporary files"), 120 * MB, Category::temp, Safety::temporary),
               QStringLiteral("tmp/build-cache")),
    };
}

// Selects every item the model holds at the moment of the call. When the model holds no items,
// nothing is selected.
void selectAll(Studio& studio)
{
    // Copies the model's list before changing selection, so the call below works on a fixed
    // snapshot rather than on the list it changes.
    QList<CleanItem> items = studio.model().items();
    studio.model().setItemsSelected(items, true);
}

QImage welcome(Studio& studio, bool access)
{
    // Set before the picture, so the pane is drawn with or without access as the shot asks.
    studio.fixture().fullDiskAccess = access;
    // With access granted, onboarding is left untouched.
    if (!access)
        studio.model().completeOnboarding(); // the sheet would cover the pane
    studio.model().setWholeHome(false);
    // Two project roots, one inside the home and one on another volume, so the welcome state shows
    // both kinds of path.
    studio.model().setProjectRoots({studio.home() + QStringLiteral("/Projects"), QStringLiteral("/Volumes/Work/src")});
    return Studio::picture(&studio.window());
}

QImage scanning(Studio& studio)
{
    // holdScan keeps the scan from finishing, so the window stays in its scanning state with the
    // fixture's message and fraction.
    studio.fixture().holdScan = true;
    studio.fixture().progressMessage = L10n::text(QStringLiteral("Misuro 212 di 480 elementi…"),
                                                  QStringLiteral("Measuring 212 of 480 items…"));
    // 212 of 480 is 0.4417, so 0.44 makes the progress bar agree with the message.
    studio.fixture().progressFraction = 0.44;
    studio.model().startScan();
    // Blocks until the held scan has published a fraction. Without this wait, the picture could
    // show the window before any progress arrives.
    Studio::waitFor([&studio] { return studio.model().progressFraction().has_value(); });
    return Studio::picture(&studio.window());
}

QImage deleting(Studio& studio)
{
    // The findings go into the fixture before the scan so that the scan returns them. selectAll
    // then puts every one of them into the deletion.
    studio.fixture().items = findings(studio);
    studio.scan();
    selectAll(studio);
    // Set before performDelete, so the deletion stops partway and the window stays in its deleting
    // state.
    studio.fixture().holdDelete = true;
    studio.fixture().progressMessage = L10n::text(QStringLiteral("Elimino Gradle – caches…"),
                                                  QStringLiteral("Deleting Gradle – caches…"));
    studio.model().performDelete();
    // The wait ends once the model reports the fixture's own message, the sign that the held
    // deletion has reached the moment the picture is meant to show.
    Studio::waitFor([&studio] { return studio.model().progressMessage() == studio.fixture().progressMessage; });
    return Studio::picture(&studio.window());
}

QImage nothingToClean(Studio& studio)
{
    // No items are given to the fixture here, so the scan is expected to find nothing to clean.
    studio.scan();
    return Studio::picture(&studio.window());
}

QImage results(Studio& studio)
{
    studio.fixture().items = findings(studio);
    studio.scan();
    const QList<CleanItem> items = studio.model().items();
    // Selects the first three items in the model's order, which is not necessarily the fixture's
    // order.
    studio.model().setItemsSelected(items.mid(0, 3), true);
    // The filter comes after the selection, so the picture shows a search applied on top of an
    // existing selection.
    studio.model().setSearchText(QStringLiteral("cache"));
    return Studio::picture(&studio.window());
}

// The developer caches folding, stopped at a moment of its animation.
QImage folding(Studio& studio, int milliseconds)
{
    studio.fixture().items = findings(studio);
    studio.scan();
    MainWindow& window = studio.window();
    // The list and its view are looked up by their object names in the window's tree of children.
    auto* list = Studio::part<ResultsList>(window, QStringLiteral("resultsList"));
    auto* view = Studio::part<ResultsView>(*list, QStringLiteral("resultsView"));
    // The cast holds only while the view's model is a ResultsModel; rowOfHeader below depends on
    // it.
    auto* rows = static_cast<ResultsModel*>(view->model());
    // Lets the scan's results reach the rows before a header row is looked up.
    Studio::settle();
    const QModelIndex header = rows->index(rows->rowOfHeader(Category::devCaches));
    // Activates the developer caches header as a hit on its fold control, which starts the fold
    // animation.
    list->activate(header, ResultsDelegate::Hit::fold);
    QVariantAnimation* fold = view->foldAnimation();
    // When no fold animation is running, the shot yields an empty image.
    if (!fold)
        return {};
    // Pausing first keeps the animation from advancing, so setCurrentTime freezes it at the given
    // time. The shots use 16, 75 and 133 milliseconds.
    fold->pause();
    fold->setCurrentTime(milliseconds);
    return Studio::picture(&window);
}

// The keyboard in the list: on the Full Disk Access warning (with its Grant
// button), or on the row that says nothing matches.
QImage keyboardFocus(Studio& studio, bool noMatch)
{
    // Without access, the list carries the Full Disk Access warning that has the Grant button.
    studio.fixture().fullDiskAccess = false;
    studio.model().completeOnboarding(); // the sheet would cover the list
    studio.fixture().items = findings(studio);
    // Two warnings, the access one first.
    studio.fixture().warnings = {
        L10n::text(QStringLiteral("Alcune cartelle richiedono l'Accesso completo al disco: concedilo per vedere tutto."),
                   QStringLiteral("Some folders need Full Disk Access: grant it to see everything.")),
        L10n::text(QStringLiteral("Docker non risponde: i suoi dati non sono stati misurati."),
                   QStringLiteral("Docker is not responding: its data was not measured."))};
    studio.scan();
    MainWindow& window = studio.window();
    // A search nothing matches, so the list's last row is the one saying nothing matches.
    if (noMatch)
        studio.model().setSearchText(QStringLiteral("nothing like it"));
    // Focus is only drawn in an active window, so the window is made active before the view takes
    // focus.
    QApplication::setActiveWindow(&window);
    auto* view = Studio::part<QListView>(window, QStringLiteral("resultsView"));
    view->setFocus(Qt::TabFocusReason);
    // Row 0 is the first row, where the warning sits. With no match, the current row is the last
    // one, rowCount() − 1.
    view->setCurrentIndex(view->model()->index(noMatch ? view->model()->rowCount() - 1 : 0, 0));
    return Studio::picture(&window);
}

// The update offer, its text as long as a release's notes may run.
void offerUpdate(Studio& studio)
{
    // A release with a version, Italian and English notes of the full length notes may run, and a
    // download address.
    studio.model().setAvailableUpdate(Release{
        QStringLiteral("2.1.0"),
        QStringLiteral("Analisi più rapida delle cartelle dei progetti, nuove regole per le cache degli strumenti di "
                       "sviluppo e una mappa del disco che si apre subito. Corretti vari problemi con il Cestino e "
                       "con le notifiche di spazio quasi esaurito. Le impostazioni ora ricordano le cartelle dei progetti anche "
                       "dopo un aggiornamento, e la finestra si apre più in fretta."),
        QStringLiteral("Faster scans of project folders, new rules for developer tool caches and a disk map that "
                       "opens at once. Fixed several problems with the Trash and the low-space notification, and "
                       "many smaller things. Settings now keep your project folders across updates, and the window opens "
                       "faster than before."),
        QStringLiteral("https://pulvo.example/download")});
}

QImage updateBanner(Studio& studio)
{
    // The banner needs no scan; only the update offer is set on the model.
    offerUpdate(studio);
    return Studio::picture(&studio.window());
}

// The keyboard's focus on one control, put there as Tab puts it: the
// prominent buttons, the chosen segment of the tab switch and the banner's
// borderless Skip must show it plainly.
QImage focusOn(Studio& studio, const QString& control)
{
    // Only these two controls need results to exist. For them the findings are scanned and all
    // selected before focusing.
    const bool results = control == QLatin1String("deleteButton") || control == QLatin1String("moveToTrashBox");
    if (results) {
        studio.fixture().items = findings(studio);
        studio.scan();
        selectAll(studio);
    }
    // The update offer is set for every control, so the banner's Download, Skip and Later buttons
    // exist to be focused.
    offerUpdate(studio);
    MainWindow& window = studio.window();
    QApplication::setActiveWindow(&window);
    QWidget* target = Studio::part<QWidget>(window, control);
    // For the tab switch, focus goes to the widget of its current segment rather than to the
    // switch as a whole.
    if (auto* segments = qobject_cast<SegmentedControl*>(target))
        target = segments->segment(segments->current());
    target->setFocus(Qt::TabFocusReason);
    // Marks the window as having had a keyboard focus change, so the focus is drawn as it is after
    // Tab rather than after a click.
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    return Studio::picture(&window);
}

// A folder with entries of every colour group, measured for the map.
void writeFile(const QString& path, qint64 bytes)
{
    // Creates the parent folders first, since QFile does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // If the file cannot be opened, nothing is written and the map simply lacks that entry.
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Whole 64 KiB blocks are written until at least `bytes` are written, so sizes round up to a
    // multiple of 65536. For example, 100000 gives two blocks, 131072 bytes, and 0 writes none.
    const QByteArray block(64 * 1024, 'x');
    for (qint64 written = 0; written < bytes; written += block.size())
        file.write(block);
}

// The map of a home with entries of every colour group and, with `others`,
// enough small files for the others tile.
MainWindow& mapOf(Studio& studio, bool others)
{
    const QString home = studio.home();
    writeFile(home + QStringLiteral("/Projects/app/build.bin"), 9 * MB);
    writeFile(home + QStringLiteral("/Projects/site/bundle.js"), 3 * MB);
    writeFile(home + QStringLiteral("/Movies/holiday.mov"), 7 * MB);
    writeFile(home + QStringLiteral("/Pictures/photo.jpg"), 2 * MB);
    writeFile(home + QStringLiteral("/Music/album.flac"), 4 * MB);
    writeFile(home + QStringLiteral("/Documents/report.pdf"), 1 * MB);
    writeFile(home + QStringLiteral("/backup.zip"), 5 * MB);
    writeFile(home + QStringLiteral("/notes.txt"), MB / 2);
    // With `others`, adds 125 files of one block each, named note-000 to note-124 by padding the
    // number to three digits.
    for (int i = 0; others && i < 125; ++i)
        writeFile(home + QStringLiteral("/note-%1.txt").arg(i, 3, 10, QLatin1Char('0')), 64 * 1024);
    // Switching to the map tab is what sets the disk map loading.
    studio.model().setTab(AppModel::Tab::map);
    MainWindow& window = studio.window();
    // Waits until loading has finished and there are nodes; an empty map would otherwise be
    // pictured.
    Studio::waitFor([&studio] { return !studio.model().diskMap().loading() && !studio.model().diskMap().nodes().isEmpty(); });
    return window;
}

QImage diskMap(Studio& studio)
{
    return Studio::picture(&mapOf(studio, false));
}

// The keyboard on the map, brought there by Tab and moved by the keys: on a
// large tile, or on the others tile.
QImage diskMapFocused(Studio& studio, bool others)
{
    // The returned window is shown with the map already measured.
    MainWindow& window = mapOf(studio, others);
    QApplication::setActiveWindow(&window);
    auto* canvas = Studio::part<DiskMapCanvas>(window, QStringLiteral("diskMapCanvas"));
    canvas->setFocus(Qt::TabFocusReason);
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    // With `others`, only End is sent, since the loop breaks before Down. Otherwise Right and then
    // Down move the focus from tile to tile.
    for (const Qt::Key key : {others ? Qt::Key_End : Qt::Key_Right, Qt::Key_Down}) {
        if (others && key == Qt::Key_Down)
            break;
        // Sent straight to the canvas and handled synchronously, so the focus has moved before the
        // picture.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
    }
    return Studio::picture(&window);
}

// The keyboard on one of the map's toolbar buttons.
QImage diskMapFocusOn(Studio& studio, const QString& control)
{
    MainWindow& window = mapOf(studio, false);
    QApplication::setActiveWindow(&window);
    // The control is found by object name and takes focus as Tab gives it.
    Studio::part<QWidget>(window, control)->setFocus(Qt::TabFocusReason);
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    return Studio::picture(&window);
}

// The confirmation of deleting every one of `items`, to the Trash or not.
QImage confirmationOf(Studio& studio, const QList<CleanItem>& items, bool moveToTrash)
{
    studio.fixture().items = items;
    studio.scan();
    selectAll(studio);
    // The trash option is set before the request, so the confirmation's wording follows it.
    studio.model().setMoveToTrash(moveToTrash);
    // The window is fetched before the request, so it is there to open the confirmation.
    studio.window();
    studio.model().requestDelete();
    // The picture is of the confirmation dialog alone, once the window has opened it.
    Studio::waitFor([&studio] { return studio.window().deleteConfirmation() != nullptr; });
    return Studio::picture(studio.window().deleteConfirmation());
}

QImage deleteConfirmation(Studio& studio)
{
    return confirmationOf(studio, findings(studio), false);
}

// Move to Trash on, the Trash itself among the items: what goes to the Trash,
// and the line that says emptying it cannot be undone.
QImage trashConfirmation(Studio& studio)
{
    // The Trash entry has the EmptyTrash removal kind and a real folder under the home.
    CleanItem trash = placed(studio,
                             Studio::item(QStringLiteral("Svuota il Cestino"), 2'300 * MB, Category::trash,
                                          Safety::discarded, RemovalKind::EmptyTrash{}),
                             QStringLiteral(".local/share/Trash/files"));
    // The name given to Studio::item is replaced by the text for the run's language.
    trash.name = L10n::text(QStringLiteral("Svuota il Cestino"), QStringLiteral("Empty the Trash"));
    // Marked as removing contents only, as emptying the Trash leaves the folder itself.
    trash.contentsOnly = true;
    // The first four findings plus the Trash, five items in all.
    QList<CleanItem> items = findings(studio).mid(0, 4);
    items.append(trash);
    return confirmationOf(studio, items, true);
}

// A cleanup with the Trash on that also emptied the Trash.
QImage trashSummaryAlert(Studio& studio)
{
    // Only the window is needed; no scan or deletion runs, and the summary is set straight on the
    // model.
    studio.window();
    studio.model().setSummary(
        DeleteSummary(5, 9 * GB + 670 * MB, Disposal::toTrash, {}, 2'300 * MB, false, 2'300 * MB));
    Studio::waitFor([&studio] { return studio.window().summaryAlert() != nullptr; });
    return Studio::picture(studio.window().summaryAlert());
}

QImage summaryAlert(Studio& studio)
{
    studio.window();
    // Two error messages, one per failed item, so the alert has a list of failures to show.
    studio.model().setSummary(DeleteSummary(
        4, 12 * GB + 340 * MB, Disposal::permanently,
        {QStringLiteral("Docker – volumes: permission denied while trying to connect to the Docker daemon socket"),
         QStringLiteral("~/Library/Caches/com.example.Locked: Operation not permitted")},
        5 * GB, true));
    Studio::waitFor([&studio] { return studio.window().summaryAlert() != nullptr; });
    return Studio::picture(studio.window().summaryAlert());
}

}

QList<Shot> mainWindowShots()
{
    // Each shot pairs a name with a function of the studio; the lambdas fix the arguments of the
    // shared helpers.
    return {
        {QStringLiteral("main-welcome"), [](Studio& s) { return welcome(s, true); }},
        {QStringLiteral("main-welcome-no-access"), [](Studio& s) { return welcome(s, false); }},
        {QStringLiteral("main-scanning"), scanning},
        {QStringLiteral("main-deleting"), deleting},
        {QStringLiteral("main-nothing-to-clean"), nothingToClean},
        {QStringLiteral("main-results"), results},
        {QStringLiteral("main-fold-first-frame"), [](Studio& s) { return folding(s, 16); }},
        {QStringLiteral("main-fold-middle-frame"), [](Studio& s) { return folding(s, 75); }},
        {QStringLiteral("main-fold-last-frame"), [](Studio& s) { return folding(s, 133); }},
        {QStringLiteral("main-focus-warning"), [](Studio& s) { return keyboardFocus(s, false); }},
        {QStringLiteral("main-focus-no-match"), [](Studio& s) { return keyboardFocus(s, true); }},
        {QStringLiteral("main-update-banner"), updateBanner},
        {QStringLiteral("main-focus-welcome-scan"), [](Studio& s) { return focusOn(s, QStringLiteral("welcomeScanButton")); }},
        {QStringLiteral("main-focus-delete"), [](Studio& s) { return focusOn(s, QStringLiteral("deleteButton")); }},
        {QStringLiteral("main-focus-download"), [](Studio& s) { return focusOn(s, QStringLiteral("downloadUpdateButton")); }},
        {QStringLiteral("main-focus-tab-switch"), [](Studio& s) { return focusOn(s, QStringLiteral("tabSwitch")); }},
        {QStringLiteral("main-focus-skip"), [](Studio& s) { return focusOn(s, QStringLiteral("skipUpdateButton")); }},
        {QStringLiteral("main-focus-later"), [](Studio& s) { return focusOn(s, QStringLiteral("laterUpdateButton")); }},
        {QStringLiteral("main-focus-change-link"), [](Studio& s) { return focusOn(s, QStringLiteral("changeProjectsLink")); }},
        {QStringLiteral("main-focus-move-to-trash"), [](Studio& s) { return focusOn(s, QStringLiteral("moveToTrashBox")); }},
        {QStringLiteral("main-disk-map"), diskMap},
        {QStringLiteral("main-disk-map-focused"), [](Studio& s) { return diskMapFocused(s, false); }},
        {QStringLiteral("main-disk-map-focused-others"), [](Studio& s) { return diskMapFocused(s, true); }},
        {QStringLiteral("main-disk-map-focus-parent"), [](Studio& s) { return diskMapFocusOn(s, QStringLiteral("parentFolderButton")); }},
        {QStringLiteral("main-disk-map-focus-measure"), [](Studio& s) { return diskMapFocusOn(s, QStringLiteral("measureAgainButton")); }},
        {QStringLiteral("main-delete-confirmation"), deleteConfirmation},
        {QStringLiteral("main-summary"), summaryAlert},
        {QStringLiteral("main-delete-confirmation-trash"), trashConfirmation},
        {QStringLiteral("main-summary-trash"), trashSummaryAlert},
    };
}
