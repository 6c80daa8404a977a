// The sheets as the main window opens them (settings in its states, onboarding
// before and after the grant, history empty, full and with its list focused),
// the help window and the tray menu. The settings sheet scrolls: its "-full"
// shots give the whole form, as tall as its content.
#include "pulvo_shots.h"

#include "model/FS.h"
#include "model/L10n.h"
#include "ui/help/GuideView.h"
#include "ui/main/MainWindow.h"
#include "ui/shell/MenuBarContent.h"
#include "ui/shell/PulvoApp.h"
#include "ui/sheets/SettingsSheet.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QTcpServer>

namespace {

QDialog* settingsSheet(Studio& studio)
{
    MainWindow& window = studio.window();
    window.setShowSettings(true);
    Studio::waitFor([&window] { return window.settingsSheet() != nullptr; });
    return window.settingsSheet();
}

// The whole form of the settings sheet, at the sheet's width.
QImage wholeForm(QDialog* sheet)
{
    auto* scroll = sheet->findChild<QScrollArea*>();
    if (!scroll)
        return {};
    Studio::settle();
    QWidget* form = scroll->widget();
    const int width = scroll->viewport()->width();
    const int height = form->hasHeightForWidth() ? form->heightForWidth(width) : form->sizeHint().height();
    form->resize(width, height);
    return Studio::picture(form);
}

// Scrolls to the update check and runs it.
void checkForUpdates(QDialog* sheet)
{
    auto* button = sheet->findChild<QPushButton*>(QStringLiteral("checkUpdates"));
    if (auto* scroll = sheet->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(button);
    button->click();
}

void manyProjectFolders(Studio& studio)
{
    studio.model().setProjectRoots({studio.home() + QStringLiteral("/Projects"), studio.home() + QStringLiteral("/code"),
                                    QStringLiteral("/Volumes/Work/repositories/a-rather-long-folder-name/with/more/levels")});
}

QImage settingsDefaults(Studio& studio, bool whole)
{
    manyProjectFolders(studio);
    QDialog* sheet = settingsSheet(studio);
    return whole ? wholeForm(sheet) : Studio::picture(sheet);
}

// The keyboard on one of the settings' small controls, put there as Tab puts it.
QImage settingsFocusOn(Studio& studio, const QString& control)
{
    manyProjectFolders(studio);
    QDialog* sheet = settingsSheet(studio);
    QApplication::setActiveWindow(sheet);
    // The first of its name (each project folder has its own remove button).
    const QList<QWidget*> named = sheet->findChildren<QWidget*>(control);
    if (named.isEmpty())
        qFatal("no control named %s", qPrintable(control));
    QWidget* target = named.first();
    if (auto* scroll = sheet->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(target);
    target->setFocus(Qt::TabFocusReason);
    sheet->setAttribute(Qt::WA_KeyboardFocusChange);
    return Studio::picture(sheet);
}

QImage settingsUpdateFailed(Studio& studio)
{
    manyProjectFolders(studio);
    QDialog* sheet = settingsSheet(studio);
    checkForUpdates(sheet);
    // Nothing listens at the feed's address: the check fails at once.
    Studio::waitFor([sheet] { return sheet->findChild<QWidget*>(QStringLiteral("updateStatus"))->isVisible(); });
    return Studio::picture(sheet);
}

QImage settingsUpdateChecking(Studio& studio)
{
    // A server that takes the request and never answers: the check keeps running.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    studio.fixture().updateBaseURL = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    QDialog* sheet = settingsSheet(studio);
    checkForUpdates(sheet);
    return Studio::picture(sheet);
}

// An ignored item whose name, from the disk, runs to 120 characters (with
// characters that would be markup or a mnemonic anywhere else).
const QString longIgnoredName = QStringLiteral("Backup <old> & copies of the photo library from the trip to the "
                                               "mountains in the summer of 2019 – part 2 of 3 (last).zip");

// Values no menu offers, long ignored names, and no access (the sheet offers Grant).
QImage settingsUnmatched(Studio& studio, bool whole)
{
    studio.fixture().fullDiskAccess = false;
    AppModel& model = studio.model();
    studio.fixture().fullDiskAccess = true;
    model.setShowOnboarding(false);
    model.setProjectRoots({});
    model.setWholeHome(false);
    model.setLargeThresholdMB(750);
    model.setDownloadsDays(45);
    model.setLowSpaceAlert(true);
    model.setLowSpaceGB(15);
    model.setLanguage(QStringLiteral("fr"));
    const QString longDownload = FS::home() + QStringLiteral("/Downloads/installer-with-a-very-long-name-that-goes-on-"
                                                             "and-on-1.2.3.dmg");
    const QString longBackup = FS::home() + QStringLiteral("/Downloads/") + longIgnoredName;
    model.setIgnored({QStringLiteral("/Users/someone/Library/Caches/com.example.Editor"), QStringLiteral("docker-images"),
                      QStringLiteral("Zeta"), longDownload, longBackup});
    model.setIgnoredNames({{QStringLiteral("docker-images"), QStringLiteral("Docker – images")},
                           {longDownload, QStringLiteral("installer-with-a-very-long-name-that-goes-on-and-on-1.2.3.dmg")},
                           {longBackup, longIgnoredName}});
    QDialog* sheet = settingsSheet(studio);
    return whole ? wholeForm(sheet) : Studio::picture(sheet);
}

// The sheet scrolled to the ignored items, the 120-character name among them.
QImage settingsIgnored(Studio& studio)
{
    settingsUnmatched(studio, false);
    QDialog* sheet = studio.window().settingsSheet();
    auto* scroll = sheet->findChild<QScrollArea*>();
    const QList<QWidget*> names = sheet->findChildren<QWidget*>(QStringLiteral("ignoredName"));
    if (!scroll || names.isEmpty())
        return {};
    scroll->ensureWidgetVisible(names.last(), 0, 120);
    return Studio::picture(sheet);
}

// The folder chooser the sheet's "Add folder…" opens: Qt's own dialog, in the language of the run.
QImage folderChooser(Studio& studio)
{
    MainWindow& window = studio.window();
    QDir(studio.home()).mkpath(QStringLiteral("Projects/web"));
    QImage shot;
    QTimer::singleShot(0, [&shot] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        dialog->resize(720, 440);
        shot = Studio::picture(dialog);
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    SettingsSheet::folderDialog(&window)(studio.home(), L10n::text(QStringLiteral("Aggiungi"), QStringLiteral("Add")));
    return shot;
}

// A text field's own menu (the search field's), also Qt's.
QImage textFieldMenu(Studio& studio)
{
    studio.fixture().items = {Studio::item(QStringLiteral("Browser cache"), 1'420 * MB, Category::appCaches)};
    studio.scan();
    auto* field = Studio::part<QLineEdit>(studio.window(), QStringLiteral("searchField"));
    if (!field)
        return {};
    field->setText(QStringLiteral("cache"));
    field->selectAll();
    QMenu* menu = field->createStandardContextMenu();
    menu->popup(QPoint(0, 0));
    const QImage shot = Studio::picture(menu);
    delete menu;
    return shot;
}

// The window opens the onboarding sheet by itself while access is missing.
QImage onboarding(Studio& studio, bool granted)
{
    studio.fixture().fullDiskAccess = false;
    MainWindow& window = studio.window();
    Studio::waitFor([&window] { return window.onboardingSheet() != nullptr; });
    QDialog* sheet = window.onboardingSheet();
    if (granted) {
        studio.fixture().fullDiskAccess = true;
        studio.model().refreshFullDiskAccess();
    }
    return Studio::picture(sheet);
}

QImage history(Studio& studio, bool full, bool listFocused = false)
{
    if (full) {
        QList<HistoryEntry> entries;
        const QDateTime start(QDate(2024, 3, 2), QTime(9, 5));
        for (int i = 0; i < 14; ++i)
            entries.append(HistoryEntry{QUuid::createUuid(), start.addDays(i * 6).addSecs(i * 3917),
                                        qint64(1) << (20 + i % 15), i % 4 == 0 ? 1 : 3 + i * 7,
                                        i % 3 == 1 ? Disposal::toTrash : Disposal::permanently});
        studio.model().setHistory(entries);
    }
    MainWindow& window = studio.window();
    studio.model().setShowHistory(true);
    Studio::waitFor([&window] { return window.historySheet() != nullptr; });
    if (listFocused) {
        // Reached with Tab, as a keyboard user does: the focus frame shows on the first row.
        auto* list = Studio::part<QWidget>(*window.historySheet(), QStringLiteral("historyList"));
        window.historySheet()->activateWindow();
        list->setFocus(Qt::TabFocusReason);
        window.historySheet()->setAttribute(Qt::WA_KeyboardFocusChange);
        Studio::settle();
    }
    return Studio::picture(window.historySheet());
}

QImage help(Studio&)
{
    GuideView view;
    view.show();
    return Studio::picture(&view);
}

QImage trayMenu(Studio& studio, bool freed)
{
    if (freed)
        studio.model().setHistory({HistoryEntry{QUuid::createUuid(), QDateTime(QDate(2024, 5, 9), QTime(18, 30)),
                                                3'400 * MB, 12, Disposal::permanently}});
    MenuBarContent menu(studio.model());
    menu.popup(QPoint(0, 0));
    return Studio::picture(&menu);
}

// What a start shows when the running instance does not answer.
QImage notAnswering(Studio&)
{
    const std::unique_ptr<QMessageBox> alert = PulvoApp::notAnsweringAlert();
    alert->show();
    Studio::settle();
    return Studio::picture(alert.get());
}

}

QList<Shot> sheetShots()
{
    return {
        {QStringLiteral("settings-defaults"), [](Studio& s) { return settingsDefaults(s, false); }},
        {QStringLiteral("settings-defaults-full"), [](Studio& s) { return settingsDefaults(s, true); }},
        {QStringLiteral("settings-focus-checkbox"), [](Studio& s) { return settingsFocusOn(s, QStringLiteral("wholeHome")); }},
        {QStringLiteral("settings-focus-remove"), [](Studio& s) { return settingsFocusOn(s, QStringLiteral("removeFolder")); }},
        {QStringLiteral("settings-update-failed"), settingsUpdateFailed},
        {QStringLiteral("settings-update-checking"), settingsUpdateChecking},
        {QStringLiteral("settings-unmatched"), [](Studio& s) { return settingsUnmatched(s, false); }},
        {QStringLiteral("settings-unmatched-full"), [](Studio& s) { return settingsUnmatched(s, true); }},
        {QStringLiteral("settings-ignored-long-name"), settingsIgnored},
        {QStringLiteral("folder-chooser"), folderChooser},
        {QStringLiteral("text-field-menu"), textFieldMenu},
        {QStringLiteral("onboarding-not-granted"), [](Studio& s) { return onboarding(s, false); }},
        {QStringLiteral("onboarding-granted"), [](Studio& s) { return onboarding(s, true); }},
        {QStringLiteral("history-empty"), [](Studio& s) { return history(s, false); }},
        {QStringLiteral("history-full"), [](Studio& s) { return history(s, true); }},
        {QStringLiteral("history-focused"), [](Studio& s) { return history(s, true, true); }},
        {QStringLiteral("help"), help},
        {QStringLiteral("tray-menu"), [](Studio& s) { return trayMenu(s, false); }},
        {QStringLiteral("tray-menu-freed"), [](Studio& s) { return trayMenu(s, true); }},
        {QStringLiteral("not-answering"), notAnswering},
    };
}
