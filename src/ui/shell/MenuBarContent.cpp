/*
 * Builds the tray menu: two disabled actions hold the free-space and freed figures, followed by
 * Open, Scan now and Quit. Open emits mainWindowRequested. Scan now emits it too, then switches
 * the model to the clean tab and starts a scan. refresh rewrites both figures and enables Scan now
 * only while the model is idle; it runs once at construction and again on each disk, history or
 * phase change. The static helpers give the free-space line and the icon symbol so the tray can
 * reuse them.
 */
#include "MenuBarContent.h"

#include "app/AppModel.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/kit/PlainText.h"

#include <QCoreApplication>

MenuBarContent::MenuBarContent(AppModel& model, QWidget* parent) : QMenu(parent), model_(model)
{
    using L10n::text;
    // The two figures are lines of text, not commands.
    free_ = addAction(QString());
    free_->setObjectName(QStringLiteral("freeSpaceAction"));
    free_->setEnabled(false);
    freed_ = addAction(QString());
    freed_->setObjectName(QStringLiteral("freedAction"));
    freed_->setEnabled(false);
    addSeparator();
    QAction* open = addAction(text(QStringLiteral("Apri Pulvo"), QStringLiteral("Open Pulvo")));
    open->setObjectName(QStringLiteral("openAction"));
    scan_ = addAction(text(QStringLiteral("Analizza ora"), QStringLiteral("Scan now")));
    scan_->setObjectName(QStringLiteral("scanAction"));
    addSeparator();
    QAction* quit = addAction(text(QStringLiteral("Esci"), QStringLiteral("Quit")));
    quit->setObjectName(QStringLiteral("quitAction"));

    connect(open, &QAction::triggered, this, &MenuBarContent::mainWindowRequested);
    connect(scan_, &QAction::triggered, this, [this] {
        emit mainWindowRequested();
        model_.setTab(AppModel::Tab::clean);
        model_.startScan();
    });
    // Queued, so the quit runs from the event loop after the menu's triggered handling has
    // returned.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    for (auto changed : {&AppModel::diskChanged, &AppModel::historyChanged, &AppModel::phaseChanged})
        connect(&model_, changed, this, &MenuBarContent::refresh);
    // Fills the figures and the Scan now state before the first change signal arrives.
    refresh();
}

QString MenuBarContent::freeSpaceText(const AppModel& model)
{
    const QString available = formatBytes(model.disk().available);
    const QString total = formatBytes(model.disk().total);
    return L10n::text(available + QStringLiteral(" liberi su ") + total, available + QStringLiteral(" free of ") + total);
}

QString MenuBarContent::symbol(const AppModel& model)
{
    const std::optional<qint64> threshold = model.lowSpaceThreshold();
    // Strictly below: with a 10 GB threshold and exactly 10 GB available, the plain drive shows.
    // With no threshold, the plain drive always shows.
    const bool low = threshold && model.disk().available < *threshold;
    return low ? QStringLiteral("externaldrive.badge.exclamationmark") : QStringLiteral("internaldrive");
}

void MenuBarContent::refresh()
{
    // Figures in the locale's format: lines to read, never mnemonics.
    free_->setText(PlainText::actionText(freeSpaceText(model_)));
    const qint64 freed = model_.freedSoFar();
    freed_->setText(PlainText::actionText(
        L10n::text(QStringLiteral("Liberati con Pulvo: "), QStringLiteral("Freed with Pulvo: ")) + formatBytes(freed)));
    // Hidden while the total freed is 0; any positive total shows it.
    freed_->setVisible(freed >= 1);
    scan_->setEnabled(model_.phase() == AppModel::Phase::idle);
}
