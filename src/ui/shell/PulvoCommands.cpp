#include "PulvoCommands.h"

#include "app/AppModel.h"
#include "app/Vendor.h"
#include "model/L10n.h"
#include "ui/help/ExternalLink.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

QKeySequence PulvoCommands::quitShortcut()
{
    // A platform whose keyboard scheme binds nothing to quitting (the
    // offscreen one, the Windows scheme) still gets the usual Ctrl+Q.
    const QList<QKeySequence> platform = QKeySequence::keyBindings(QKeySequence::Quit);
    return platform.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : platform.first();
}

PulvoCommands::PulvoCommands(AppModel& model, QMenuBar* menuBar) : QObject(menuBar)
{
    using L10n::text;
    auto* file = new QMenu(text(QStringLiteral("File"), QStringLiteral("File")), menuBar);
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction* quit = file->addAction(text(QStringLiteral("Esci"), QStringLiteral("Quit")));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(quitShortcut());
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // File comes first, whatever menus the window made before.
    const QList<QAction*> existing = menuBar->actions();
    menuBar->insertMenu(existing.isEmpty() ? nullptr : existing.first(), file);

    QMenu* help = menuBar->addMenu(text(QStringLiteral("Aiuto"), QStringLiteral("Help")));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction* guide = help->addAction(text(QStringLiteral("Guida di Pulvo"), QStringLiteral("Pulvo Help")));
    connect(guide, &QAction::triggered, this, &PulvoCommands::helpRequested);
    QAction* online = help->addAction(text(QStringLiteral("Guida online"), QStringLiteral("Online guide")));
    connect(online, &QAction::triggered, this, [] { ExternalLink::open(Vendor::guideURL()); });
    help->addSeparator();
    QAction* updates = help->addAction(text(QStringLiteral("Controlla aggiornamenti…"), QStringLiteral("Check for Updates…")));
    connect(updates, &QAction::triggered, &model, &AppModel::checkForUpdatesFromMenu);
    help->addSeparator();
    QAction* support = help->addAction(text(QStringLiteral("Scrivi all'assistenza"), QStringLiteral("Email support")));
    connect(support, &QAction::triggered, this, [] { ExternalLink::open(Vendor::supportMailURL()); });
}
