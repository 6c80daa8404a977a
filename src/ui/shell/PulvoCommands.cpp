#include "PulvoCommands.h"

#include "app/AppModel.h"
#include "app/Vendor.h"
#include "model/L10n.h"
#include "ui/help/ExternalLink.h"

#include <QApplication>
#include <QKeyEvent>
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
    auto* file = new QMenu(text(QStringLiteral("&File"), QStringLiteral("&File")), menuBar);
    file->setObjectName(QStringLiteral("fileMenu"));
    quit_ = file->addAction(text(QStringLiteral("&Esci"), QStringLiteral("&Quit")));
    quit_->setObjectName(QStringLiteral("quitAction"));
    quit_->setShortcut(quitShortcut());
    quit_->setMenuRole(QAction::QuitRole);
    connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // File comes first, whatever menus the window made before.
    const QList<QAction*> existing = menuBar->actions();
    menuBar->insertMenu(existing.isEmpty() ? nullptr : existing.first(), file);

    QMenu* help = menuBar->addMenu(text(QStringLiteral("&Aiuto"), QStringLiteral("&Help")));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction* guide = help->addAction(text(QStringLiteral("&Guida di Pulvo"), QStringLiteral("&Pulvo Help")));
    connect(guide, &QAction::triggered, this, &PulvoCommands::helpRequested);
    QAction* online = help->addAction(text(QStringLiteral("Guida &online"), QStringLiteral("&Online guide")));
    connect(online, &QAction::triggered, this, [] { ExternalLink::open(Vendor::guideURL()); });
    help->addSeparator();
    QAction* updates = help->addAction(text(QStringLiteral("&Controlla aggiornamenti…"), QStringLiteral("&Check for Updates…")));
    connect(updates, &QAction::triggered, &model, &AppModel::checkForUpdatesFromMenu);
    help->addSeparator();
    QAction* support = help->addAction(text(QStringLiteral("&Scrivi all'assistenza"), QStringLiteral("&Email support")));
    connect(support, &QAction::triggered, this, [] { ExternalLink::open(Vendor::supportMailURL()); });

    // The action's shortcut is the main window's, and a sheet over that window
    // blocks it: in every other window the key itself reaches the widget with
    // the focus, and is taken on its way there.
    qApp->installEventFilter(this);
}

bool PulvoCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        if (!key->isAutoRepeat() && pressed == quit_->shortcut()) {
            quit_->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
