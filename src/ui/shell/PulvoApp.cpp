#include "PulvoApp.h"

#include "MenuBarContent.h"
#include "PulvoCommands.h"
#include "app/AppInfo.h"
#include "model/L10n.h"
#include "platform/gui/DesktopNotifier.h"
#include "platform/gui/SingleInstance.h"
#include "ui/help/GuideView.h"
#include "ui/kit/AppIcon.h"
#include "ui/kit/ContextMenuKey.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/Symbols.h"
#include "ui/main/MainWindow.h"
#include "walk/StopRequest.h"

#include <QApplication>
#include <QCursor>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <cstdlib>
#include <thread>

Q_LOGGING_CATEGORY(lcShell, "pulvo.shell", QtWarningMsg)

namespace {

// Set in the environment of a relaunched instance: it waits for the instance
// it replaces to let go of the lock instead of handing over to it.
const char* const relaunchVariable = "PULVO_RELAUNCH";

bool takeRelaunchMark()
{
    const bool relaunched = qEnvironmentVariableIsSet(relaunchVariable);
    // The programs this instance runs must not inherit it.
    qunsetenv(relaunchVariable);
    return relaunched;
}

// Ends the process `grace` from now with `status`, whatever it is doing then.
// Armed when the run ends: the windows go and the background work is waited
// for meanwhile, which a worker held in the kernel by a file system that
// stopped answering could make last forever. Settings and history are
// written as they change (atomically), so nothing the user keeps is pending;
// no destructor runs any more, and such a thread ends with the process (one
// held inside a request its server already took keeps the exiting process
// until the server answers; nothing can help that).
void endProcessAfter(std::chrono::milliseconds grace, int status)
{
    std::thread([grace, status] {
        std::this_thread::sleep_for(grace);
        std::_Exit(status);
    }).detach();
}

}

PulvoApp::PulvoApp(QObject* parent) : QObject(parent)
{
    // The name the desktop shows for the running program (the tray item's
    // title, the window class); the application id is the desktop entry's.
    QCoreApplication::setApplicationName(QStringLiteral("Pulvo"));
    QCoreApplication::setApplicationVersion(AppInfo::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("pulvo"));
    QApplication::setWindowIcon(AppIcon::icon());
}

PulvoApp::~PulvoApp()
{
    shutDown();
}

int PulvoApp::run(std::optional<AppModel::Services> services, std::chrono::milliseconds answerWait)
{
    const bool relaunched = takeRelaunchMark();
    SingleInstance instance(SingleInstance::defaultFolder());
    const SingleInstance::Claim claim =
        instance.claim(relaunched ? relaunchWait : std::chrono::milliseconds(0));
    if (claim == SingleInstance::Claim::heldElsewhere) {
        const bool answered = instance.notifyRunning(answerWait);
        qCDebug(lcShell) << "another instance runs; it" << (answered ? "came forward" : "did not answer");
        if (answered)
            return 0;
        // Said in the language of the run: this start reads the stored choice too.
        StoredSettings settings;
        settings.installLanguageReader();
        installQtTranslations();
        notAnsweringAlert()->exec();
        return 1;
    }
    connect(&instance, &SingleInstance::activationRequested, this, [this] {
        qCDebug(lcShell) << "brought forward by another start";
        showMainWindow();
    });
    start(std::move(services));
    qCDebug(lcShell) << "running";
    const int status = QApplication::exec();
    endProcessAfter(quitGrace, status);
    shutDown();
    return status;
}

std::unique_ptr<QMessageBox> PulvoApp::notAnsweringAlert()
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Warning, QStringLiteral("Pulvo"),
        L10n::text(QString::fromUtf8("Pulvo è già in esecuzione ma non risponde."),
                   QStringLiteral("Pulvo is already running but does not answer.")),
        QMessageBox::Ok);
    box->setObjectName(QStringLiteral("notAnsweringAlert"));
    box->setTextFormat(Qt::PlainText);
    return box;
}

void PulvoApp::start(std::optional<AppModel::Services> services)
{
    // Before any text is made: the language is decided once, from the stored
    // choice. The model keeps the settings read here: the file is read once.
    StoredSettings settings;
    settings.installLanguageReader();
    installQtTranslations();
    QApplication::setQuitOnLastWindowClosed(false);
    ContextMenuKey::install();

    AppModel::Services chosen = services ? std::move(*services) : AppModel::Services::standard();
    if (!chosen.notifier) {
        // Where the desktop has no notification service, the tray icon shows the message.
        chosen.notifier = std::make_shared<DesktopNotifier>(
            [this](const QString& title, const QString& body) { return showTrayMessage(title, body); });
    }
    model_ = std::make_unique<AppModel>(std::move(chosen), std::move(settings));

    main_ = std::make_unique<MainWindow>(*model_);
    connect(main_.get(), &MainWindow::helpRequested, this, &PulvoApp::showHelp);
    connect(main_.get(), &MainWindow::relaunchRequested, this, &PulvoApp::relaunch);
    // Owned by the main window's menu bar.
    auto* commands = new PulvoCommands(*model_, main_->menuBar());
    connect(commands, &PulvoCommands::helpRequested, this, &PulvoApp::showHelp);

    trayMenu_ = std::make_unique<MenuBarContent>(*model_);
    connect(trayMenu_.get(), &MenuBarContent::mainWindowRequested, this, &PulvoApp::showMainWindow);
    for (auto changed : {&AppModel::showMenuBarChanged, &AppModel::diskChanged, &AppModel::lowSpaceGBChanged})
        connect(model_.get(), changed, this, &PulvoApp::updateTray);
    updateTray();

    connect(qApp, &QGuiApplication::lastWindowClosed, this, &PulvoApp::lastWindowClosed, Qt::UniqueConnection);
    main_->show();
}

void PulvoApp::shutDown()
{
    if (!model_)
        return;
    // Scans and measurements still running return early from here on.
    StopRequest::raise();
    delete tray_;
    tray_ = nullptr;
    delete help_.data();
    trayMenu_.reset();
    main_.reset();
    // What the user keeps is on disk before the background work is waited
    // for, which may not end before the process does.
    model_->storedSettings().writePending();
    model_.reset();
}

GuideView* PulvoApp::helpWindow() const
{
    return help_;
}

void PulvoApp::showMainWindow()
{
    if (!main_)
        return;
    if (main_->isMinimized())
        main_->showNormal();
    else
        main_->show();
    main_->raise();
    main_->activateWindow();
}

void PulvoApp::showHelp()
{
    if (!help_) {
        help_ = new GuideView;
        help_->setAttribute(Qt::WA_DeleteOnClose);
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void PulvoApp::relaunch()
{
    // Quitting now would cut a cleanup short.
    if (!model_ || model_->phase() == AppModel::Phase::deleting)
        return;
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(relaunchVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The new instance waits for this one to let go of the lock; if it
    // cannot be started, this one stays.
    if (!process.startDetached())
        return;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void PulvoApp::installQtTranslations()
{
    const QString name = QStringLiteral("pulvo_qt_translations");
    if (!L10n::isItalian() || qApp->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* translator = new QTranslator(qApp);
    translator->setObjectName(name);
    if (!translator->load(L10n::locale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCWarning(lcShell) << "no translation of Qt's own texts for" << L10n::locale().name();
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

bool PulvoApp::quitsAfterLastWindowClosed(bool trayAvailable, StoredSettings& stored)
{
    if (!trayAvailable)
        return true;
    const std::optional<bool> showMenuBar = stored.showMenuBarAsStored();
    return showMenuBar && !*showMenuBar;
}

void PulvoApp::lastWindowClosed()
{
    if (model_ && quitsAfterLastWindowClosed(QSystemTrayIcon::isSystemTrayAvailable(), model_->storedSettings()))
        QCoreApplication::quit();
}

bool PulvoApp::showTrayMessage(const QString& title, const QString& body)
{
    // An icon made while no tray runs shows nothing.
    if (!tray_ || !QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    tray_->showMessage(title, body, QSystemTrayIcon::Warning);
    return true;
}

void PulvoApp::updateTray()
{
    // Made whether or not a tray runs now: one that starts later (a panel
    // coming up after a start at login) shows the icon by itself.
    const bool wanted = model_ && model_->showMenuBar();
    if (!wanted) {
        delete tray_;
        tray_ = nullptr;
        return;
    }
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        tray_->setContextMenu(trayMenu_.get());
        // A click opens the same menu, as a menu in the menu bar would.
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                trayMenu_->popup(QCursor::pos());
        });
    }
    tray_->setIcon(Symbols::icon(MenuBarContent::symbol(*model_)));
    // Named first, as the desktop names the other items of its tray.
    tray_->setToolTip(PlainText::toolTip(QStringLiteral("Pulvo\n") + MenuBarContent::freeSpaceText(*model_)));
    tray_->show();
}
