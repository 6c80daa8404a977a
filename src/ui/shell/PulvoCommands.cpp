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
    file_ = new QMenu(text(QStringLiteral("File"), QStringLiteral("File")), menuBar);
    file_->setObjectName(QStringLiteral("fileMenu"));
    quit_ = file_->addAction(text(QStringLiteral("Esci"), QStringLiteral("Quit")));
    quit_->setShortcut(quitShortcut());
    quit_->setMenuRole(QAction::QuitRole);
    connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // File comes first, whatever menus the window made before.
    const QList<QAction*> existing = menuBar->actions();
    menuBar->insertMenu(existing.isEmpty() ? nullptr : existing.first(), file_);

    help_ = menuBar->addMenu(text(QStringLiteral("Aiuto"), QStringLiteral("Help")));
    help_->setObjectName(QStringLiteral("helpMenu"));
    QAction* guide = help_->addAction(text(QStringLiteral("Guida di Pulvo"), QStringLiteral("Pulvo Help")));
    connect(guide, &QAction::triggered, this, &PulvoCommands::helpRequested);
    QAction* online = help_->addAction(text(QStringLiteral("Guida online"), QStringLiteral("Online guide")));
    connect(online, &QAction::triggered, this, [] { ExternalLink::open(Vendor::guideURL()); });
    help_->addSeparator();
    QAction* updates = help_->addAction(text(QStringLiteral("Controlla aggiornamenti…"), QStringLiteral("Check for Updates…")));
    connect(updates, &QAction::triggered, &model, &AppModel::checkForUpdatesFromMenu);
    help_->addSeparator();
    QAction* support = help_->addAction(text(QStringLiteral("Scrivi all'assistenza"), QStringLiteral("Email support")));
    connect(support, &QAction::triggered, this, [] { ExternalLink::open(Vendor::supportMailURL()); });
}
