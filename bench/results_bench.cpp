// results-bench: the filter bar and the results list outside the application.
//
//   results-bench time [--items N] [--runs N]
//       Builds the results pane over N synthetic items (default 3000) on the
//       offscreen platform and prints, as JSON, the median, minimum and maximum
//       time in milliseconds of one keystroke in the search field until the
//       list has re-filtered, regrouped and repainted, of one tick of an item's
//       box until the row has repainted, and the process's resident memory
//       with the pane shown.
//   results-bench history [--entries N] [--runs N]
//       Opens the history sheet over N past cleanups (default 10000) on the
//       offscreen platform and prints, as JSON, the median, minimum and
//       maximum time in milliseconds from making the sheet until its list has
//       painted, and the process's resident memory with the sheet shown.
//   results-bench icons --out FILE.png [--dark] NAME...
//       Draws the named theme icons side by side, to choose symbols by eye.
//   results-bench shot --out DIR [--lang it|en] [--dark]
//       Renders the pane in its states (results with warnings, a folded
//       section and a hovered row; a filter in force; nothing matching; a
//       search of blanks) to DIR/results-<state>-<lang>[-dark].png.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "ProcessMemory.h"
#include "app/AppModel.h"
#include "app/HistoryEntry.h"
#include "model/L10n.h"
#include "platform/SettingsStore.h"
#include "ui/kit/Divider.h"
#include "ui/kit/Symbols.h"
#include "ui/results/FilterBar.h"
#include "ui/results/ResultsDelegate.h"
#include "ui/results/ResultsList.h"
#include "ui/results/ResultsModel.h"
#include "ui/sheets/HistorySheet.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// The command line: the command, then its options.
struct Options {
    QString command;
    int items = 3000;
    int runs = 10;
    int entries = 10000; // the history sheet's timing run
    QString out;
    QString lang = QStringLiteral("en");
    bool dark = false;
    QStringList names; // the icon sheet's theme icon names
};

std::optional<Options> parseOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption items(QStringLiteral("items"), QStringLiteral("items of the timing run"), QStringLiteral("N"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("rounds of the timing run"), QStringLiteral("N"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("where pictures go"), QStringLiteral("PATH"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("it or en"), QStringLiteral("LANG"));
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("a dark palette"));
    const QCommandLineOption entries(QStringLiteral("entries"), QStringLiteral("past cleanups of the history run"),
                                     QStringLiteral("N"));
    parser.addOptions({items, runs, out, lang, dark, entries});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("time, shot or icons"));
    if (!parser.parse(arguments) || parser.positionalArguments().isEmpty())
        return std::nullopt;
    Options options;
    options.names = parser.positionalArguments();
    options.command = options.names.takeFirst();
    options.items = parser.isSet(items) ? parser.value(items).toInt() : options.items;
    options.runs = parser.isSet(runs) ? parser.value(runs).toInt() : options.runs;
    options.entries = parser.isSet(entries) ? parser.value(entries).toInt() : options.entries;
    options.out = parser.value(out);
    options.lang = parser.isSet(lang) ? parser.value(lang) : options.lang;
    options.dark = parser.isSet(dark);
    if (options.entries < 0)
        return std::nullopt;
    if (options.items < 1 || options.runs < 1 || (options.lang != QLatin1String("it") && options.lang != QLatin1String("en")))
        return std::nullopt;
    return options;
}

int usage()
{
    std::fprintf(stderr, "usage: results-bench time [--items N] [--runs N]\n"
                         "       results-bench history [--entries N] [--runs N]\n"
                         "       results-bench shot --out DIR [--lang it|en] [--dark]\n"
                         "       results-bench icons --out FILE.png [--dark] THEME-ICON-NAME...\n");
    return 2;
}

const QDateTime benchNow(QDate(2024, 5, 10), QTime(12, 0), Qt::UTC);

// What the synthetic scan finds: per category a name, a detail, a safety
// level, and a removal other than files where the category has one.
struct Kind {
    Category category;
    const char* name;
    const char* detail;
    Safety safety;
    int removal; // 0 files, 1 docker, 2 ollama, 3 tmutil, 4 simctl
};

const QList<Kind>& kinds()
{
    static const QList<Kind> table{
        {Category::trash, "Deleted file %1", "Files you already moved to the Trash", Safety::discarded, 0},
        {Category::appCaches, "Cache of app %1", "Rebuilt automatically by the app", Safety::regenerable, 0},
        {Category::devCaches, "Gradle – caches %1", "Downloaded again on the next build", Safety::regenerable, 0},
        {Category::developerTools, "DerivedData › Project%1", "Xcode build products and indexes", Safety::regenerable, 0},
        {Category::developerTools, "Simulator runtime %1", "Unavailable simulators", Safety::regenerable, 4},
        {Category::projects, "node_modules › web-app-%1", "Dependencies: reinstalled with npm install", Safety::regenerable, 0},
        {Category::appData, "Components of app %1", "Downloaded again by the app when needed", Safety::regenerable, 0},
        {Category::leftovers, "Leftovers of Removed App %1", "The app is no longer installed", Safety::review, 0},
        {Category::system, "Local snapshot %1", "Time Machine keeps it until space is needed", Safety::temporary, 3},
        {Category::virtualMachines, "Virtual machine %1", "A whole operating system", Safety::review, 0},
        {Category::attachments, "Mail attachment %1.pdf", "Downloaded attachment", Safety::review, 0},
        {Category::logs, "Crash report %1.log", "Logs and crash reports", Safety::regenerable, 0},
        {Category::temp, "Temporary item %1", "Not touched for a few days", Safety::temporary, 0},
        {Category::docker, "Docker images %1", "Unused images", Safety::regenerable, 1},
        {Category::aiModels, "llama3:%1b", "Ollama model", Safety::review, 2},
        {Category::downloads, "installer-%1.dmg", "In Downloads, not opened for months", Safety::review, 0},
        {Category::largeFiles, "holiday-video-%1.mov", "A large personal file", Safety::review, 0},
    };
    return table;
}

CleanItem makeItem(const Kind& kind, int n, qint64 size, std::optional<QDateTime> date, bool sizeKnown,
                   const QString& root)
{
    CleanItem item(kind.category);
    item.name = QString::fromUtf8(kind.name).arg(n);
    item.detail = QString::fromUtf8(kind.detail);
    item.safety = kind.safety;
    item.size = sizeKnown ? size : 0;
    item.sizeKnown = sizeKnown;
    item.date = date;
    const QString folder = root + QStringLiteral("/") + CategoryInfo::caseName(kind.category);
    switch (kind.removal) {
    case 1:
        item.removal = RemovalKind::Docker{DockerTarget::images};
        item.id = QStringLiteral("docker:images:%1").arg(n);
        break;
    case 2:
        item.removal = RemovalKind::Ollama{QStringLiteral("llama3:%1b").arg(n), root + QStringLiteral("/.ollama/models")};
        item.id = QStringLiteral("ollama:%1").arg(n);
        item.urls = {root + QStringLiteral("/.ollama/models/manifests/llama3/%1b").arg(n)};
        break;
    case 3:
        item.removal = RemovalKind::Command{QStringLiteral("/usr/bin/tmutil"),
                                            {QStringLiteral("deletelocalsnapshots"), QStringLiteral("2024-05-0%1").arg(n % 9)}};
        item.id = QStringLiteral("snapshot:%1").arg(n);
        break;
    case 4:
        item.removal = RemovalKind::Command{QStringLiteral("/usr/bin/xcrun"),
                                            {QStringLiteral("simctl"), QStringLiteral("delete"), QStringLiteral("unavailable")}};
        item.id = QStringLiteral("simctl:%1").arg(n);
        break;
    default: {
        const QString path = folder + QStringLiteral("/") + item.name.replace(QStringLiteral(" › "), QStringLiteral("/"));
        item.urls = {path};
        item.id = path;
        item.name = QString::fromUtf8(kind.name).arg(n);
        break;
    }
    }
    return item;
}

// The synthetic scan of the timing run: many items of every kind.
QList<CleanItem> syntheticItems(int count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<qint64> size(1'000'000, 8'000'000'000);
    std::uniform_int_distribution<int> age(0, 3 * 365);
    QList<CleanItem> items;
    items.reserve(count);
    for (int n = 0; n < count; ++n) {
        const Kind& kind = kinds()[n % kinds().size()];
        const bool known = n % 23 != 0;
        std::optional<QDateTime> date;
        if (n % 7 != 0)
            date = benchNow.addDays(-age(random));
        items.append(makeItem(kind, n, size(random), date, known, QStringLiteral("/home/user")));
    }
    return items;
}

// The fixture of the pictures: every category, every safety level, tool
// items, unknown sizes, an item without paths, long names and a long detail.
QList<CleanItem> fixtureItems(const QString& root)
{
    QList<CleanItem> items;
    int n = 1;
    for (const Kind& kind : kinds()) {
        for (int i = 0; i < 3; ++i, ++n) {
            const qint64 size = qint64(1'000'000) * ((n * 7919) % 9000 + 20) * (kind.category == Category::aiModels ? 9 : 1);
            const bool known = !(kind.category == Category::system || (kind.category == Category::temp && i == 1));
            items.append(makeItem(kind, n, size, benchNow.addDays(-(n * 37) % 900), known, root));
        }
    }
    // Long texts that must shorten instead of pushing the badge and the size away.
    CleanItem longOne = makeItem(kinds()[5], 99, 2'345'000'000, benchNow.addDays(-400), true, root);
    longOne.name = QStringLiteral("node_modules › a-very-long-project-name-for-a-monorepo-package-workspace-with-many-parts");
    longOne.detail = QStringLiteral("Dependencies installed by the package manager; they come back with npm install, "
                                    "pnpm install or yarn, whichever the project uses, the next time you work on it");
    items.append(longOne);
    // An item without paths: no reveal button, no Show in Finder.
    CleanItem bare = makeItem(kinds()[2], 98, 640'000'000, std::nullopt, true, root);
    bare.urls.clear();
    bare.id = QStringLiteral("bare");
    bare.name = QStringLiteral("Gradle – daemon logs (no paths)");
    items.append(bare);
    return items;
}

void makeFixtureFiles(const QList<CleanItem>& items)
{
    for (const CleanItem& item : items) {
        for (const QString& path : item.urls) {
            if (QFileInfo(path).suffix().size() == 3 || QFileInfo(path).suffix() == QLatin1String("log")) {
                QDir().mkpath(QFileInfo(path).path());
                QFile file(path);
                if (file.open(QIODevice::WriteOnly))
                    file.write("x");
            } else {
                QDir().mkpath(path);
            }
        }
    }
}

void usePalette(bool dark)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!dark)
        return;
    const QList<std::pair<QPalette::ColorRole, QRgb>> roles{
        {QPalette::Window, 0x2B2B2E},     {QPalette::WindowText, 0xEEEEEE}, {QPalette::Base, 0x1E1E20},
        {QPalette::AlternateBase, 0x262629}, {QPalette::Text, 0xEEEEEE},   {QPalette::Button, 0x3A3A3D},
        {QPalette::ButtonText, 0xEEEEEE}, {QPalette::Mid, 0x555558},        {QPalette::Highlight, 0x2F6FDB},
        {QPalette::HighlightedText, 0xFFFFFF}, {QPalette::PlaceholderText, 0x909094},
    };
    QPalette palette;
    for (const auto& [role, rgb] : roles)
        palette.setColor(role, QColor(rgb));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, QColor(0x808080));
    QApplication::setPalette(palette);
}

// The model with a finished scan of the items, and settings kept in a scratch folder.
struct Fixture {
    QTemporaryDir settings;
    std::unique_ptr<AppModel> model;

    Fixture(const QList<CleanItem>& items, const QStringList& warnings, bool needsFullDiskAccess)
    {
        SettingsStore::setFolderForTesting(settings.path());
        AppModel::Services services;
        services.scan = [items, warnings, needsFullDiskAccess](const ScanOptions&, const Scanner::Report&) {
            return ScanResult{items, warnings, needsFullDiskAccess};
        };
        services.currentDisk = [] { return DiskInfo{QStringLiteral("Disk"), 1'000'000'000'000, 300'000'000'000}; };
        services.fullDiskAccessGranted = [] { return false; };
        services.now = [] { return benchNow; };
        services.loginItemEnabled = [] { return false; };
        services.setLoginItemEnabled = [](bool) { return std::optional<QString>(); };
        services.totalSize = [](const QStringList&) { return qint64(0); };
        model = std::make_unique<AppModel>(services);
        model->startScan();
        while (model->phase() != AppModel::Phase::idle)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};

// The results pane as the main window stacks it.
struct Pane {
    QWidget widget;
    FilterBar* bar;
    ResultsList* list;
    QListView* view;
    ResultsModel* rows;

    explicit Pane(AppModel& model)
    {
        auto* layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar = new FilterBar(model, &widget);
        auto* divider = new Divider(&widget);
        list = new ResultsList(model, &widget);
        view = list->findChild<QListView*>(QStringLiteral("resultsView"));
        rows = view ? qobject_cast<ResultsModel*>(view->model()) : nullptr;
        if (!rows)
            qFatal("the results list shows no rows");
        layout->addWidget(bar);
        layout->addWidget(divider);
        layout->addWidget(list, 1);
        widget.resize(1020, 640);
    }
};

// Counts the paintings of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Lets the view lay out and paint; returns once it has painted.
void untilPainted(PaintCounter& counter)
{
    const int before = counter.paints;
    for (int i = 0; i < 1000 && counter.paints == before; ++i)
        QCoreApplication::processEvents();
}

void sendKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void sendClick(QWidget* target, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

QJsonObject summary(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return QJsonObject{{"runs", double(times.size())},
                       {"medianMs", times[times.size() / 2]},
                       {"minMs", times.first()},
                       {"maxMs", times.last()}};
}

double residentMB()
{
    return ProcessMemory::statusMB("VmRSS");
}

int timing(const Options& options)
{
    const int count = options.items;
    const int runs = options.runs;
    L10n::setItalianForTesting(false);
    usePalette(false);
    const double before = residentMB();
    Fixture fixture(syntheticItems(count), {}, false);
    Pane pane(*fixture.model);
    pane.widget.show();
    PaintCounter counter;
    pane.view->viewport()->installEventFilter(&counter);
    untilPainted(counter);
    const double shown = residentMB();

    // Keystrokes: a word typed and erased again, letter by letter.
    auto* field = pane.bar->findChild<QLineEdit*>(QStringLiteral("searchField"));
    field->setFocus();
    const QString word = QStringLiteral("cache");
    QList<double> keystrokes;
    for (int run = 0; run < runs + 1; ++run) {
        for (int step = 0; step < 2 * word.size(); ++step) {
            const bool typing = step < word.size();
            QElapsedTimer timer;
            timer.start();
            if (typing)
                sendKey(field, Qt::Key_A + (word[step].unicode() - 'a'), word.mid(step, 1));
            else
                sendKey(field, Qt::Key_Backspace, QString());
            untilPainted(counter);
            if (run > 0) // the first round warms the caches
                keystrokes.append(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    if (!fixture.model->searchText().isEmpty())
        std::fprintf(stderr, "the search field did not end empty\n");

    // Ticks: the box of the first item row, on and off.
    QListView* view = pane.view;
    const int row = pane.rows->rowOfItem(pane.rows->groups().first().items.first().id);
    const QPoint box = pane.list->controlRect(pane.rows->index(row), ResultsDelegate::Hit::checkBox).center();
    QList<double> ticks;
    const qsizetype selectedBefore = fixture.model->selection().size();
    for (int run = 0; run < 10 * runs + 2; ++run) {
        QElapsedTimer timer;
        timer.start();
        sendClick(view->viewport(), box);
        untilPainted(counter);
        if (run >= 2)
            ticks.append(double(timer.nsecsElapsed()) / 1e6);
    }
    if (fixture.model->selection().size() != selectedBefore)
        std::fprintf(stderr, "the ticks did not cancel out\n");

    // Where a keystroke's time goes: the model's derived lists alone, made
    // anew for a search text the pane is not told of (the model keeps the
    // lists it made until what they are made from changes).
    QList<double> filtering;
    QList<double> grouping;
    {
        const QSignalBlocker quiet(fixture.model.get());
        for (int run = 0; run < 10 * runs; ++run) {
            fixture.model->setSearchText(run % 2 ? QStringLiteral("cac") : QStringLiteral("cach"));
            QElapsedTimer timer;
            timer.start();
            const qsizetype visible = fixture.model->visibleItems().size();
            filtering.append(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            const qsizetype groups = fixture.model->groups().size();
            grouping.append(double(timer.nsecsElapsed()) / 1e6);
            if (visible < 0 || groups < 0)
                return 1;
        }
        fixture.model->setSearchText(QString());
    }

    const QJsonObject result{{"items", count},
                             {"visibleItems", summary(filtering)},
                             {"groups", summary(grouping)},
                             {"keystroke", summary(keystrokes)},
                             {"tick", summary(ticks)},
                             {"residentMBBeforeModel", before},
                             {"residentMBWithPane", shown},
                             {"residentMBAfterRuns", residentMB()}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}

void save(QWidget& widget, const QString& dir, const QString& state, const QString& lang, bool dark)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QString file = QStringLiteral("%1/results-%2-%3%4.png").arg(dir, state, lang, dark ? QStringLiteral("-dark") : QString());
    if (!widget.grab().save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
}

void hoverAt(QListView* view, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
}

// A sheet of candidate theme icons, to choose the table's names by eye.
int iconSheet(const Options& options)
{
    const QStringList& args = options.names;
    usePalette(options.dark);
    Symbols::setUpTheme();
    const int columns = 6;
    const QSize cell(170, 44);
    QImage image(cell.width() * columns, cell.height() * int((args.size() + columns - 1) / columns),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(QApplication::palette().color(QPalette::Base));
    QPainter painter(&image);
    painter.setPen(QApplication::palette().color(QPalette::Text));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QPoint at(int(i % columns) * cell.width() + 6, int(i / columns) * cell.height() + 4);
        const QIcon icon = QIcon::fromTheme(args[i]);
        icon.paint(&painter, QRect(at, QSize(20, 20)));
        icon.paint(&painter, QRect(at + QPoint(26, 0), QSize(16, 16)));
        painter.drawText(QRect(at + QPoint(0, 22), QSize(cell.width() - 8, 14)), Qt::AlignLeft,
                         (icon.isNull() ? QStringLiteral("(none) ") : QString()) + args[i]);
    }
    painter.end();
    return image.save(options.out) ? 0 : 1;
}

int shots(const Options& options)
{
    const QString& out = options.out;
    const QString& lang = options.lang;
    const bool dark = options.dark;
    if (out.isEmpty())
        return usage();
    QDir().mkpath(out);
    L10n::setItalianForTesting(lang == QLatin1String("it"));
    usePalette(dark);

    QTemporaryDir home;
    const QList<CleanItem> items = fixtureItems(home.path());
    makeFixtureFiles(items);
    const QStringList warnings{
        L10n::text(QStringLiteral("Alcune cartelle richiedono l'Accesso completo al disco: concedilo per vedere tutto."),
                   QStringLiteral("Some folders need Full Disk Access: grant it to see everything.")),
        L10n::text(QStringLiteral("Docker non risponde: i suoi dati non sono stati analizzati."),
                   QStringLiteral("Docker is not responding: its data was not analysed."))};
    Fixture fixture(items, warnings, true);
    AppModel& model = *fixture.model;
    // Some ticks (one section whole, one in part), one folded section.
    const QList<ItemGroup> groups = model.groups();
    model.setItemsSelected(groups[1].items, true);
    model.setSelected(groups[2].items.first(), true);
    model.toggleCollapsed(groups[4].category);

    Pane pane(model);
    pane.widget.resize(1020, 900);
    pane.widget.show();
    QListView* view = pane.view;
    QCoreApplication::processEvents();
    // The pointer over the second item row's reveal button.
    const int hovered = pane.rows->rowOfItem(groups[0].items[1].id);
    hoverAt(view, pane.list->controlRect(pane.rows->index(hovered), ResultsDelegate::Hit::reveal).center());
    save(pane.widget, out, QStringLiteral("results"), lang, dark);

    // Scrolled down to the long texts and the item without paths.
    view->scrollTo(pane.rows->index(pane.rows->rowOfItem(QStringLiteral("bare"))),
                   QAbstractItemView::PositionAtCenter);
    hoverAt(view, QPoint(400, 200));
    save(pane.widget, out, QStringLiteral("scrolled"), lang, dark);

    view->scrollToBottom();
    save(pane.widget, out, QStringLiteral("bottom"), lang, dark);

    model.setSearchText(QStringLiteral("cache"));
    view->scrollToTop();
    save(pane.widget, out, QStringLiteral("filtered"), lang, dark);

    model.setSearchText(QString());
    model.setMinAgeDays(365);
    save(pane.widget, out, QStringLiteral("age"), lang, dark);

    model.setMinAgeDays(0);
    model.setSearchText(QStringLiteral("zzzz"));
    save(pane.widget, out, QStringLiteral("nomatch"), lang, dark);

    model.setSearchText(QStringLiteral("   "));
    pane.widget.resize(1020, 300);
    save(pane.widget, out, QStringLiteral("blanks"), lang, dark);

    // The narrowest window the application allows.
    model.setSearchText(QStringLiteral("e"));
    pane.widget.resize(860, 500);
    save(pane.widget, out, QStringLiteral("narrow"), lang, dark);
    return 0;
}

// The history of the timing run: one cleanup every few hours, going back from
// the bench's "now", with counts and sizes of every width.
QList<HistoryEntry> syntheticHistory(int count)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<qint64> bytes(0, 40'000'000'000);
    std::uniform_int_distribution<int> items(1, 2500);
    QList<HistoryEntry> entries;
    entries.reserve(count);
    for (int n = 0; n < count; ++n)
        entries.append(HistoryEntry{QUuid::createUuid(), benchNow.addSecs(-qint64(count - n) * 4 * 3600),
                                    bytes(random), items(random), n % 3 == 0 ? Disposal::toTrash : Disposal::permanently});
    return entries;
}

// The history sheet opened again and again over a long history, as the
// header's button opens it.
int historyTiming(const Options& options)
{
    L10n::setItalianForTesting(false);
    usePalette(false);
    QTemporaryDir settings;
    SettingsStore::setFolderForTesting(settings.path());
    AppModel::Services services;
    services.scan = [](const ScanOptions&, const Scanner::Report&) { return ScanResult{}; };
    services.currentDisk = [] { return DiskInfo{QStringLiteral("Disk"), 1'000'000'000'000, 300'000'000'000}; };
    services.fullDiskAccessGranted = [] { return true; };
    services.now = [] { return benchNow; };
    services.loginItemEnabled = [] { return false; };
    services.setLoginItemEnabled = [](bool) { return std::optional<QString>(); };
    AppModel model(services);
    model.setHistory(syntheticHistory(options.entries));

    QList<double> opening;
    double shown = 0;
    for (int run = 0; run < options.runs + 1; ++run) {
        QElapsedTimer timer;
        timer.start();
        HistorySheet sheet(model, nullptr);
        sheet.show();
        auto* list = sheet.findChild<QAbstractItemView*>(QStringLiteral("historyList"));
        if (!list && options.entries > 0)
            qFatal("the history sheet shows no list");
        PaintCounter counter;
        (list ? list->viewport() : static_cast<QWidget*>(&sheet))->installEventFilter(&counter);
        untilPainted(counter);
        if (run > 0) // the first round warms the caches
            opening.append(double(timer.nsecsElapsed()) / 1e6);
        shown = residentMB();
    }
    const QJsonObject result{{"entries", options.entries}, {"open", summary(opening)}, {"residentMBWithSheet", shown}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(app.arguments());
    if (!options)
        return usage();
    if (options->command == QLatin1String("time"))
        return timing(*options);
    if (options->command == QLatin1String("history"))
        return historyTiming(*options);
    if (options->command == QLatin1String("shot"))
        return shots(*options);
    if (options->command == QLatin1String("icons") && !options->out.isEmpty())
        return iconSheet(*options);
    return usage();
}
