/*
 * Builds the header row: the drive icon, the volume's name, free space and DiskBar, the tab
 * switch, and the Scan, History and Settings buttons. Each make* function creates one part and
 * stores its pointer. The constructor must call them before it equalises the button heights and
 * connects the model, because every refresh* function uses those pointers. Model signals route to
 * refresh* functions that pull current values from AppModel. Clicks go back to the model, except
 * Settings, which emits settingsRequested for the window. The selected bytes reach the DiskBar
 * only on the cleanup tab.
 */
#include "HeaderView.h"

#include "DiskBar.h"
#include "app/AppModel.h"
#include "model/FormatBytes.h"
#include "model/L10n.h"
#include "ui/kit/ButtonSize.h"
#include "ui/kit/SegmentedControl.h"
#include "ui/kit/StandardButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/TintedSymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int driveIconSize = 36;

// Builds a large button that shows only an icon. Its width is its minimum height plus 8, so it
// stays close to square.
QPushButton* iconOnlyButton(const QString& symbol, QWidget* parent)
{
    auto* button = new StandardButton(QString(), parent);
    button->setIcon(Symbols::icon(symbol));
    button->setIconSize(QSize(20, 20));
    button->setAutoDefault(false);
    ButtonSize::makeLarge(button);
    // Relies on makeLarge having set the minimum height. For example, a minimum height of 32 gives
    // a width of 40.
    button->setMinimumWidth(button->minimumHeight() + 8);
    return button;
}

}

HeaderView::HeaderView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(makeDriveSymbol());
    // Stretch factor 1: the volume column takes all spare width in the row.
    row->addLayout(makeVolume(), 1);
    row->addWidget(makeTabSwitch());
    row->addWidget(makeScanButton());
    row->addWidget(makeHistoryButton());
    row->addWidget(makeSettingsButton());
    // Each large button is sized from its own content, the icon-only ones taller:
    // side by side they take the tallest's height.
    const int buttonHeight = std::max({scan_->minimumHeight(), history_->minimumHeight(), settings_->minimumHeight()});
    for (QPushButton* button : {scan_, history_, settings_})
        button->setMinimumHeight(buttonHeight);

    // After a disk change, both the figures and the green part of the bar are refreshed.
    connect(&model_, &AppModel::diskChanged, this, [this] {
        refreshDisk();
        refreshSelection();
    });
    connect(&model_, &AppModel::selectionChanged, this, &HeaderView::refreshSelection);
    connect(&model_, &AppModel::itemsChanged, this, &HeaderView::refreshSelection);
    connect(&model_, &AppModel::tabChanged, this, &HeaderView::refreshTab);
    connect(&model_, &AppModel::phaseChanged, this, &HeaderView::refreshPhase);
    connect(&model_, &AppModel::hasScannedChanged, this, &HeaderView::refreshPhase);
    connect(&model_, &AppModel::historyChanged, this, &HeaderView::refreshHistory);
    // refreshTab calls refreshSelection, so the bar's selection needs no separate initial call.
    refreshDisk();
    refreshTab();
    refreshPhase();
    refreshHistory();
}

QWidget* HeaderView::makeDriveSymbol()
{
    auto* drive = new TintedSymbolLabel(QStringLiteral("internaldrive.fill"), driveIconSize, this,
                                        TintedSymbol::Shape::drawn);
    drive->setObjectName(QStringLiteral("driveSymbol"));
    return drive;
}

// The volume's name and free space over its disk bar.
QLayout* HeaderView::makeVolume()
{
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);
    name_->setObjectName(QStringLiteral("volumeName"));
    name_->setFont(TextStyles::semibold(font()));
    free_ = new QLabel(this);
    free_->setTextFormat(Qt::PlainText);
    free_->setObjectName(QStringLiteral("freeSpace"));
    TextStyles::setTone(free_, TextStyles::Tone::secondary);
    bar_ = new DiskBar(this);
    bar_->setObjectName(QStringLiteral("diskBar"));

    auto* volume = new QVBoxLayout;
    volume->setSpacing(6);
    auto* figures = new QHBoxLayout;
    // Baseline alignment keeps the semibold name and the free-space text on one line of type.
    figures->addWidget(name_, 0, Qt::AlignBaseline);
    figures->addStretch(1);
    figures->addWidget(free_, 0, Qt::AlignBaseline);
    volume->addLayout(figures);
    volume->addWidget(bar_);
    return volume;
}

QWidget* HeaderView::makeTabSwitch()
{
    // Index 0 is cleanup and index 1 is the disk map. The lambda below and refreshTab rely on this
    // order.
    tabs_ = new SegmentedControl({L10n::text(QStringLiteral("Pulizia"), QStringLiteral("Cleanup")),
                                  L10n::text(QStringLiteral("Mappa del disco"), QStringLiteral("Disk map"))},
                                 this);
    tabs_->setObjectName(QStringLiteral("tabSwitch"));
    connect(tabs_, &SegmentedControl::chosen, this,
            [this](int index) { model_.setTab(index == 1 ? AppModel::Tab::map : AppModel::Tab::clean); });
    return tabs_;
}

QWidget* HeaderView::makeScanButton()
{
    scan_ = new StandardButton(QString(), this);
    scan_->setIcon(Symbols::icon(QStringLiteral("magnifyingglass")));
    scan_->setObjectName(QStringLiteral("scanButton"));
    scan_->setAutoDefault(false);
    // As wide as its longer label, so that the header keeps its layout after
    // the first scan.
    scan_->setText(L10n::text(QStringLiteral("Analizza di nuovo"), QStringLiteral("Scan again")));
    ButtonSize::makeLarge(scan_);
    scan_->setMinimumWidth(scan_->sizeHint().width());
    connect(scan_, &QPushButton::clicked, this, [this] { model_.startScan(); });
    return scan_;
}

QWidget* HeaderView::makeHistoryButton()
{
    history_ = iconOnlyButton(QStringLiteral("clock.arrow.circlepath"), this);
    history_->setObjectName(QStringLiteral("historyButton"));
    // The model's showHistory flag decides whether the window's history sheet is shown.
    connect(history_, &QPushButton::clicked, this, [this] { model_.setShowHistory(true); });
    return history_;
}

QWidget* HeaderView::makeSettingsButton()
{
    settings_ = iconOnlyButton(QStringLiteral("gearshape"), this);
    settings_->setObjectName(QStringLiteral("settingsButton"));
    const QString settingsText = L10n::text(QStringLiteral("Impostazioni"), QStringLiteral("Settings"));
    settings_->setToolTip(settingsText);
    settings_->setAccessibleName(settingsText);
    settings_->setShortcut(settingsShortcut());
    connect(settings_, &QPushButton::clicked, this, &HeaderView::settingsRequested);
    return settings_;
}

QKeySequence HeaderView::scanShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::Key_R);
}

// The platform may have no Preferences binding, which leaves the list empty. In that case
// Ctrl+comma is used.
QKeySequence HeaderView::settingsShortcut()
{
    const QList<QKeySequence> platform = QKeySequence::keyBindings(QKeySequence::Preferences);
    return platform.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Comma) : platform.first();
}

QString HeaderView::freeSpaceText(qint64 available, qint64 total)
{
    const QString free = formatBytes(available);
    const QString all = formatBytes(total);
    return L10n::text(free + QStringLiteral(" disponibili su ") + all, free + QStringLiteral(" available of ") + all);
}

void HeaderView::refreshDisk()
{
    const DiskInfo& disk = model_.disk();
    name_->setText(disk.name);
    free_->setText(freeSpaceText(disk.available, disk.total));
    bar_->setDisk(disk);
}

void HeaderView::refreshSelection()
{
    // On the map tab the green part falls to 0, so the bar shows only the used space.
    bar_->setSelected(model_.tab() == AppModel::Tab::clean ? model_.selectedBytes() : 0);
}

void HeaderView::refreshTab()
{
    const bool clean = model_.tab() == AppModel::Tab::clean;
    tabs_->setCurrent(clean ? 0 : 1);
    // Scan is hidden on the map tab. Its enabled state is still set in refreshPhase.
    scan_->setVisible(clean);
    // The green part depends on the tab, so it follows every tab change.
    refreshSelection();
}

void HeaderView::refreshPhase()
{
    // Any phase other than idle disables switching tabs, scanning and opening settings. History
    // stays available.
    const bool idle = model_.phase() == AppModel::Phase::idle;
    tabs_->setEnabled(idle);
    scan_->setEnabled(idle);
    settings_->setEnabled(idle);
    scan_->setText(model_.hasScanned() ? L10n::text(QStringLiteral("Analizza di nuovo"), QStringLiteral("Scan again"))
                                       : L10n::text(QStringLiteral("Analizza"), QStringLiteral("Scan")));
    // A new text replaces the button's shortcut with its mnemonic.
    scan_->setShortcut(scanShortcut());
}

void HeaderView::refreshHistory()
{
    // The same text serves as the tooltip and as the accessible name of the icon-only button.
    const QString freed = formatBytes(model_.freedSoFar());
    const QString tip = L10n::text(QStringLiteral("Storico: liberati ") + freed + QStringLiteral(" finora"),
                                   QStringLiteral("History: ") + freed + QStringLiteral(" freed so far"));
    history_->setToolTip(tip);
    history_->setAccessibleName(tip);
}
