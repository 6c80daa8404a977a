// sheets-shots: pictures of the sheets, the help window and the tray menu.
//
//   sheets-shots --out FOLDER [--lang it|en] [--dark]
//
// Renders every sheet in its states (settings: defaults, values no menu
// offers with ignored items and no access, update check running and
// answered; onboarding not granted and granted; history empty and full), the
// help window and the tray menu, one PNG each, into FOLDER. Settings also
// come whole ("-full"), since the sheet scrolls. The model runs on fakes and
// keeps its settings in FOLDER/settings: nothing of the user's is read or
// written. Run on the offscreen platform (QT_QPA_PLATFORM=offscreen).
#include "app/AppModel.h"
#include "model/FS.h"
#include "model/L10n.h"
#include "platform/SettingsStore.h"
#include "ui/GuideView.h"
#include "ui/HistorySheet.h"
#include "ui/MenuBarContent.h"
#include "ui/OnboardingSheet.h"
#include "ui/SettingsSheet.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTcpServer>
#include <QTest>

#include <cstdio>

namespace {

// The absolute output folder that main sets before any shot is taken; save, freshSettings and the
// fake home all build their paths from it.
QString outFolder;
// Counts the PNGs that could not be written. A failure does not stop the remaining shots; main
// turns any non-zero count into exit code 1.
int failures = 0;

// Grabs the widget as it is currently rendered and writes FOLDER/name.png, so with folder /tmp/out
// and name "help" the file is /tmp/out/help.png. The caller must already have shown the widget and
// put it in the state wanted.
void save(QWidget& widget, const QString& name)
{
    // Nested layouts settle over a few passes of the event loop.
    QTest::qWait(50);
    const QString path = outFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    // A failed write is reported on stderr and counted, not treated as fatal.
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++failures;
    }
}

// Builds a palette by hand and installs it for the whole application; main calls this after
// choosing the Fusion style, so every widget made afterwards uses these colours.
void useDarkPalette()
{
    QPalette dark;
    const QColor window(0x2B, 0x2B, 0x2E), base(0x1E, 0x1E, 0x20), text(0xEC, 0xEC, 0xEE), dim(0x7A, 0x7A, 0x80);
    // Window and Button share this loop, but Button gets its own lighter colour.
    for (auto role : {QPalette::Window, QPalette::Button})
        dark.setColor(role, role == QPalette::Button ? QColor(0x3B, 0x3B, 0x3F) : window);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x29));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        dark.setColor(role, text);
    dark.setColor(QPalette::Highlight, QColor(0x2F, 0x7B, 0xF6));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x5A, 0x9B, 0xFF));
    dark.setColor(QPalette::PlaceholderText, dim);
    dark.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x55));
    dark.setColor(QPalette::Light, QColor(0x48, 0x48, 0x4C));
    dark.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1A));
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    // Only the Disabled group gets the dim text; the active and inactive groups keep the bright
    // text set above.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, dim);
    QApplication::setPalette(dark);
}

// Everything the model asks of the system, answered by the bench.
struct Fakes {
    // The fullDiskAccessGranted fake reads this on every probe, so a caller can flip it between
    // building a model and calling refreshFullDiskAccess.
    bool access = true;
    // Returns a fresh service set on each call. The access lambda captures this object, so it must
    // outlive every model built from it. Scans and deletions return empty results, the disk has
    // fixed figures, and login-item changes always succeed; the notifier is left empty, so nothing
    // is posted.
    AppModel::Services services(const QUrl& updateBase)
    {
        AppModel::Services s;
        s.scan = [](const ScanOptions&, const Scanner::Report&) { return ScanResult{}; };
        s.deleteItems = [](const QList<CleanItem>&, bool, const QStringList&, const Deleter::Progress&) {
            return Deleter::Outcome{};
        };
        s.totalSize = [](const QStringList&) { return qint64(0); };
        s.currentDisk = [] { return DiskInfo{QStringLiteral("Macintosh HD"), 994'662'584'320, 127'400'000'000}; };
        s.fullDiskAccessGranted = [this] { return access; };
        s.now = [] { return QDateTime::currentDateTime(); };
        s.loginItemEnabled = [] { return false; };
        s.setLoginItemEnabled = [](bool) { return std::optional<QString>(); };
        s.updateBaseURL = updateBase;
        // This timeout is shorter than the 5000 ms the defaults shot waits for the update status
        // to appear.
        s.updateTimeout = std::chrono::milliseconds(3000);
        return s;
    }
};

// Empties and recreates FOLDER/settings and points the settings store at it, so each model starts
// from defaults and writes nowhere else. It must run before AppModel is built, because the
// constructor reads every stored setting.
void freshSettings()
{
    const QString folder = outFolder + QStringLiteral("/settings");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    SettingsStore::setFolderForTesting(folder);
}

// The whole form, as tall as its content, besides the sheet as it opens.
void saveSettings(SettingsSheet& sheet, const QString& name)
{
    // First the sheet at its shown size, then the scroll area's content as a separate "-full"
    // image.
    save(sheet, name);
    if (auto* scroll = sheet.findChild<QScrollArea*>()) {
        // adjustSize lets the content grow to its size hint, so the grab also covers rows the
        // viewport would clip.
        scroll->widget()->adjustSize();
        save(*scroll->widget(), name + QStringLiteral("-full"));
    }
}

// Brings the widget named "checkUpdates" into view before an update-status shot; without a scroll
// area this does nothing.
void scrollToUpdates(SettingsSheet& sheet)
{
    if (auto* scroll = sheet.findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(sheet.findChild<QWidget*>(QStringLiteral("checkUpdates")));
}

// Three scopes, each with fresh settings and its own model and sheet, all destroyed before the
// next scope begins.
void settingsShots(Fakes& fakes)
{
    // A port nobody answers on: the check fails at once.
    const QUrl closed(QStringLiteral("http://127.0.0.1:9/"));
    {
        freshSettings();
        AppModel model(fakes.services(closed));
        // One root is deliberately long, to show how long paths lay out in the list.
        model.setProjectRoots({FS::home() + QStringLiteral("/Projects"), FS::home() + QStringLiteral("/code"),
                               QStringLiteral("/Volumes/Work/repositories/a-rather-long-folder-name/with/more/levels")});
        SettingsSheet sheet(model, {}, nullptr);
        sheet.show();
        saveSettings(sheet, QStringLiteral("settings-defaults"));
        // Starts a real check against the closed port; qWaitFor turns the event loop for up to
        // 5000 ms until the status widget is visible.
        sheet.findChild<QPushButton*>(QStringLiteral("checkUpdates"))->click();
        if (!QTest::qWaitFor([&] { return sheet.findChild<QWidget*>(QStringLiteral("updateStatus"))->isVisible(); }, 5000))
            std::fprintf(stderr, "the update check did not answer\n");
        scrollToUpdates(sheet);
        save(sheet, QStringLiteral("settings-update-failed"));
    }
    {
        freshSettings();
        // Access is false only while the constructor probes, so this model starts without it. It
        // is restored at once so later models are unaffected.
        fakes.access = false;
        AppModel model(fakes.services(closed));
        fakes.access = true;
        model.setProjectRoots({});
        model.setWholeHome(false);
        model.setLargeThresholdMB(750);
        model.setDownloadsDays(45);
        model.setLowSpaceAlert(true);
        model.setLowSpaceGB(15);
        model.setLanguage(QStringLiteral("fr"));
        // A path, a bare id and "Zeta" have no entry in ignoredNames below, so the sheet shows
        // named and unnamed ignored items side by side.
        model.setIgnored({QStringLiteral("/Users/someone/Library/Caches/com.example.Editor"), QStringLiteral("docker-images"),
                          QStringLiteral("Zeta"), FS::home() + QStringLiteral("/Downloads/installer-with-a-very-long-name-"
                                                                              "that-goes-on-and-on-1.2.3.dmg")});
        model.setIgnoredNames({{QStringLiteral("docker-images"), QStringLiteral("Docker – images")},
                               {FS::home() + QStringLiteral("/Downloads/installer-with-a-very-long-name-that-goes-on-and-"
                                                            "on-1.2.3.dmg"),
                                QStringLiteral("installer-with-a-very-long-name-that-goes-on-and-on-1.2.3.dmg")}});
        SettingsSheet sheet(model, {}, nullptr);
        sheet.show();
        saveSettings(sheet, QStringLiteral("settings-unmatched"));
    }
    {
        // A server that takes the request and never answers: the check keeps running.
        QTcpServer silent;
        // Port 0 lets the system pick a free port, which is read back with serverPort. The server
        // never replies, so the check stays in progress.
        silent.listen(QHostAddress::LocalHost);
        freshSettings();
        AppModel model(fakes.services(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()))));
        SettingsSheet sheet(model, {}, nullptr);
        sheet.show();
        sheet.findChild<QPushButton*>(QStringLiteral("checkUpdates"))->click();
        scrollToUpdates(sheet);
        // A fixed wait, since the state to capture is the check still running and there is no end
        // to wait for.
        QTest::qWait(200);
        save(sheet, QStringLiteral("settings-update-checking"));
    }
}

// The model is built with access denied on fresh settings, so it wants the onboarding sheet.
// Access is then granted, refreshFullDiskAccess re-probes through the fake, and the same sheet is
// captured again.
void onboardingShots(Fakes& fakes)
{
    freshSettings();
    fakes.access = false;
    AppModel model(fakes.services({}));
    OnboardingSheet sheet(model, {}, nullptr);
    sheet.show();
    save(sheet, QStringLiteral("onboarding-not-granted"));
    fakes.access = true;
    model.refreshFullDiskAccess();
    save(sheet, QStringLiteral("onboarding-granted"));
}

void historyShots(Fakes& fakes)
{
    freshSettings();
    AppModel model(fakes.services({}));
    {
        // The empty-history sheet lives in its own scope and is destroyed before the history is
        // filled.
        HistorySheet sheet(model, nullptr);
        sheet.show();
        save(sheet, QStringLiteral("history-empty"));
    }
    QList<HistoryEntry> entries;
    const QDateTime start(QDate(2024, 3, 2), QTime(9, 5));
    // Fourteen entries, each 6 days plus i*3917 seconds after the start, with 2^(20 + i mod 15)
    // bytes. For example, i=3 gives 8,388,608 bytes and a count of 3+21=24. i=0, 4, 8 and 12 give
    // a count of 1, and i mod 3 == 1 sets the last field.
    for (int i = 0; i < 14; ++i)
        entries.append(HistoryEntry{QUuid::createUuid(), start.addDays(i * 6).addSecs(i * 3917),
                                    qint64(1) << (20 + i % 15), i % 4 == 0 ? 1 : 3 + i * 7, i % 3 == 1});
    // Written to the store under FOLDER/settings, never to the user's settings.
    model.setHistory(entries);
    HistorySheet sheet(model, nullptr);
    sheet.show();
    save(sheet, QStringLiteral("history-full"));
}

void helpShot()
{
    // No model is needed for the help window.
    GuideView view;
    view.show();
    save(view, QStringLiteral("help"));
}

void trayShots(Fakes& fakes)
{
    freshSettings();
    AppModel model(fakes.services({}));
    {
        MenuBarContent menu(model, {});
        // Popping up at the origin shows the menu, so the grab has content to capture.
        menu.popup(QPoint(0, 0));
        save(menu, QStringLiteral("tray-menu"));
    }
    // One entry of 3,400,000,000 bytes, so the second menu is built on a non-empty history.
    model.setHistory({HistoryEntry{QUuid::createUuid(), QDateTime::currentDateTime(), 3'400'000'000, 12, false}});
    MenuBarContent menu(model, {});
    menu.popup(QPoint(0, 0));
    save(menu, QStringLiteral("tray-menu-freed"));
}

}

// Parses the arguments, prepares the folder, style, palette and fake home, then takes the shots in
// order. Returns 2 on bad usage, 1 if any PNG failed to write, and 0 otherwise.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    const qsizetype at = args.indexOf(QStringLiteral("--out"));
    // --out must be followed by a value, so "--out" as the last argument is a usage error.
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: sheets-shots --out FOLDER [--lang it|en] [--dark]\n");
        return 2;
    }
    outFolder = QDir(args[at + 1]).absolutePath();
    QDir().mkpath(outFolder);
    const qsizetype lang = args.indexOf(QStringLiteral("--lang"));
    // Italian is on only when --lang is followed by exactly "it"; any other value or a missing one
    // turns it off.
    L10n::setItalianForTesting(lang >= 0 && lang + 1 < args.size() && args[lang + 1] == QLatin1String("it"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (args.contains(QStringLiteral("--dark")))
        useDarkPalette();
    const QString home = outFolder + QStringLiteral("/home");
    // FS::home() now points inside FOLDER, so every home-relative path the shots use stays there;
    // Projects exists so the default root is a real folder.
    QDir().mkpath(home + QStringLiteral("/Projects"));
    FS::Testing::setHome(home);

    Fakes fakes;
    settingsShots(fakes);
    onboardingShots(fakes);
    historyShots(fakes);
    helpShot();
    trayShots(fakes);
    // Only the settings folder is removed; the PNGs and the fake home stay.
    QDir(outFolder + QStringLiteral("/settings")).removeRecursively();
    return failures == 0 ? 0 : 1;
}
