#include "MainWindow.h"

#include "FooterView.h"
#include "HeaderView.h"
#include "UpdateBanner.h"
#include "WelcomeView.h"
#include "model/L10n.h"
#include "ui/diskmap/DiskMapView.h"
#include "ui/kit/Accessibility.h"
#include "ui/kit/Divider.h"
#include "ui/kit/EmptyStatePane.h"
#include "ui/kit/ProgressPane.h"
#include "ui/kit/ScreenFit.h"
#include "ui/kit/StandardButton.h"
#include "ui/kit/TextStyles.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/results/FilterBar.h"
#include "ui/results/ResultsList.h"
#include "ui/sheets/Alerts.h"
#include "ui/sheets/HistorySheet.h"
#include "ui/sheets/OnboardingSheet.h"
#include "ui/sheets/SettingsSheet.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Alert texts carry item names, paths and the system's error texts: they are
// shown as they are, never read as markup.
void setPlainTexts(QMessageBox* box, const QString& title, const QString& message)
{
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(message);
    // The question or outcome stands out above the details, as alert titles do.
    // A reader reads them without the marks that keep each name's direction on screen.
    if (auto* heading = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        heading->setFont(TextStyles::semibold(box->font()));
        heading->setAccessibleName(Accessibility::readable(title));
    }
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setOpenExternalLinks(false);
        informative->setAccessibleName(Accessibility::readable(message));
    }
}

// Closes a sheet or alert the model no longer wants, after the current event:
// one that is closing itself is left to do so.
void closeLater(QDialog* dialog)
{
    QTimer::singleShot(0, dialog, [dialog] {
        if (dialog->isVisible())
            dialog->reject();
    });
}

}

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model)
{
    Accessibility::install();
    setWindowTitle(QStringLiteral("Pulvo"));
    // 1020 x 740 where the screen has room; the content at least 860 x 600
    // where the screen allows it (the menu bar comes on top of it).
    ScreenFit::keep(this, [this] {
        const int chrome = minimumSizeHint().height() - centralWidget()->minimumSizeHint().height();
        return ScreenFit::Sizes{QSize(1020, 740), QSize(860, 600 + std::max(chrome, 0)), false};
    });

    preview_ = new PreviewWindow(this);
    preview_->setObjectName(QStringLiteral("previewWindow"));

    auto* content = new QWidget(this);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    banner_ = new UpdateBanner(model_, content);
    banner_->setObjectName(QStringLiteral("updateBanner"));
    bannerDivider_ = new Divider(content);
    header_ = new HeaderView(model_, content);
    header_->setObjectName(QStringLiteral("header"));
    stack->addWidget(banner_);
    stack->addWidget(bannerDivider_);
    stack->addWidget(header_);
    stack->addWidget(new Divider(content));

    tabs_ = new QStackedWidget(content);
    cleanupPage_ = makeCleanupPage();
    tabs_->addWidget(cleanupPage_);
    diskMap_ = new DiskMapView(model_.diskMap(), tabs_);
    diskMap_->setObjectName(QStringLiteral("diskMapView"));
    diskMap_->setFullDiskAccess(model_.fullDiskAccess());
    model_.diskMap().setFolderChooser(DiskMapView::folderDialog(this));
    tabs_->addWidget(diskMap_);
    stack->addWidget(tabs_, 1);
    setCentralWidget(content);

    connect(header_, &HeaderView::settingsRequested, this, [this] { setShowSettings(true); });
    connect(welcome_, &WelcomeView::settingsRequested, this, [this] { setShowSettings(true); });
    connect(filterBar_, &FilterBar::searchLeft, this, [this] { resultsList_->setFocus(Qt::ShortcutFocusReason); });
    const auto showPreview = [this](const QString& path) { preview_->showFile(path); };
    connect(resultsList_, &ResultsList::previewRequested, preview_, showPreview);
    connect(diskMap_, &DiskMapView::previewRequested, preview_, showPreview);

    for (auto changed : {&AppModel::phaseChanged, &AppModel::hasScannedChanged, &AppModel::itemsChanged,
                         &AppModel::tabChanged})
        connect(&model_, changed, this, &MainWindow::refreshState);
    connect(&model_, &AppModel::progressMessageChanged, this, &MainWindow::refreshProgress);
    connect(&model_, &AppModel::progressFractionChanged, this, &MainWindow::refreshProgress);
    connect(&model_, &AppModel::availableUpdateChanged, this, &MainWindow::refreshBanner);
    connect(&model_, &AppModel::fullDiskAccessChanged, this,
            [this] { diskMap_->setFullDiskAccess(model_.fullDiskAccess()); });

    connect(&model_, &AppModel::showOnboardingChanged, this, &MainWindow::syncSheets);
    connect(&model_, &AppModel::showHistoryChanged, this, &MainWindow::syncSheets);
    connect(this, &MainWindow::showSettingsChanged, this, &MainWindow::syncSheets);
    connect(&model_, &AppModel::showDeleteConfirmationChanged, this, &MainWindow::syncDeleteConfirmation);
    connect(&model_, &AppModel::summaryChanged, this, &MainWindow::syncSummary);
    connect(&model_, &AppModel::updateAlert, this, &MainWindow::showUpdateAlert);

    // Each return to the application may follow a change made elsewhere: access
    // granted in the system's settings, or files removed by other means.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        model_.refreshFullDiskAccess();
        model_.checkLowSpace();
    });

    refreshBanner();
    refreshState();
    // The window opens with the keyboard on the welcome pane's Scan button,
    // where a sighted user looks first (with its ring: see showEvent): a
    // screen reader starts on a named control, not on the window's blank
    // content. A window made later, on another pane, keeps it on none of its
    // controls until the user moves it.
    if (opensOnWelcome())
        welcome_->focusScanButton(Qt::OtherFocusReason);
    else
        content->setFocus();
}

bool MainWindow::opensOnWelcome() const
{
    return model_.tab() == AppModel::Tab::clean && pane() == Pane::welcome;
}

MainWindow::~MainWindow()
{
    // The chooser opens its dialog on this window.
    model_.diskMap().setFolderChooser({});
}

QWidget* MainWindow::makeCleanupPage()
{
    auto* page = new QWidget(tabs_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    states_ = new QStackedWidget(page);
    progress_ = new ProgressPane(states_);
    progress_->setObjectName(QStringLiteral("progressPane"));
    welcome_ = new WelcomeView(model_, states_);
    welcome_->setObjectName(QStringLiteral("welcomePane"));
    nothingToClean_ = new EmptyStatePane(QStringLiteral("checkmark.seal"),
                                         L10n::text(QStringLiteral("Niente da pulire"), QStringLiteral("Nothing to clean")),
                                         states_);
    nothingToClean_->setObjectName(QStringLiteral("nothingToCleanPane"));
    nothingToClean_->setDescription(L10n::text(QStringLiteral("Non ho trovato elementi cancellabili."),
                                               QStringLiteral("I found nothing that can be deleted.")));

    results_ = new QWidget(states_);
    results_->setObjectName(QStringLiteral("resultsPane"));
    auto* resultsLayout = new QVBoxLayout(results_);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(0);
    filterBar_ = new FilterBar(model_, results_);
    filterBar_->setObjectName(QStringLiteral("filterBar"));
    resultsList_ = new ResultsList(model_, results_);
    resultsList_->setObjectName(QStringLiteral("resultsList"));
    resultsLayout->addWidget(filterBar_);
    resultsLayout->addWidget(new Divider(results_));
    resultsLayout->addWidget(resultsList_, 1);

    states_->addWidget(progress_);
    states_->addWidget(welcome_);
    states_->addWidget(nothingToClean_);
    states_->addWidget(results_);
    layout->addWidget(states_, 1);

    footerDivider_ = new Divider(page);
    footer_ = new FooterView(model_, page);
    footer_->setObjectName(QStringLiteral("footer"));
    layout->addWidget(footerDivider_);
    layout->addWidget(footer_);
    return page;
}

void MainWindow::setShowSettings(bool show)
{
    if (showSettings_ == show)
        return;
    showSettings_ = show;
    emit showSettingsChanged();
}

MainWindow::Pane MainWindow::paneFor(AppModel::Phase phase, bool hasScanned, bool hasItems)
{
    if (phase != AppModel::Phase::idle)
        return Pane::progress;
    if (!hasScanned)
        return Pane::welcome;
    return hasItems ? Pane::results : Pane::nothingToClean;
}

MainWindow::Pane MainWindow::pane() const
{
    return paneFor(model_.phase(), model_.hasScanned(), !model_.items().isEmpty());
}

bool MainWindow::showsDiskMap() const
{
    return tabs_->currentWidget() == diskMap_;
}

bool MainWindow::showsFooter() const
{
    return !showsDiskMap() && !footer_->isHidden();
}

void MainWindow::refreshState()
{
    tabs_->setCurrentWidget(model_.tab() == AppModel::Tab::map ? static_cast<QWidget*>(diskMap_) : cleanupPage_);
    const Pane shown = pane();
    switch (shown) {
    case Pane::progress:
        refreshProgress();
        if (states_->currentWidget() != progress_) {
            // A scan started from anywhere (Ctrl+R, the header's button, the
            // menu-bar extra) puts the keyboard on its progress, which a
            // reader reads by its message; when the results come it moves on
            // with the pane to their search field (or to the list, where it
            // was before), as the stack of panes hands the focus of the pane
            // it leaves to the one it shows. The welcome pane, which nothing
            // comes back to, lets it go before it hides: hiding, it would hand
            // it to the next control (History), which a reader would name on
            // the way.
            const bool scanning = model_.phase() == AppModel::Phase::scanning;
            QWidget* focused = focusWidget();
            if (scanning && focused && welcome_->isAncestorOf(focused))
                focused->clearFocus();
            states_->setCurrentWidget(progress_);
            if (scanning)
                progress_->setFocus(Qt::OtherFocusReason);
        }
        break;
    case Pane::welcome: states_->setCurrentWidget(welcome_); break;
    case Pane::nothingToClean: states_->setCurrentWidget(nothingToClean_); break;
    case Pane::results: states_->setCurrentWidget(results_); break;
    }
    footerDivider_->setVisible(shown == Pane::results);
    footer_->setVisible(shown == Pane::results);
}

void MainWindow::refreshProgress()
{
    progress_->setMessage(model_.progressMessage());
    // A cleanup shows no fraction, whatever the last scan left behind.
    progress_->setFraction(model_.phase() == AppModel::Phase::scanning ? model_.progressFraction() : std::nullopt);
}

void MainWindow::refreshBanner()
{
    bannerDivider_->setVisible(model_.availableUpdate().has_value());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    // The keyboard's ring shows on the Scan button the window opens with, as
    // if Tab had put it there; showing a window forgets it.
    if (opensOnWelcome())
        setAttribute(Qt::WA_KeyboardFocusChange);
    // Once per window; the model itself checks once per run.
    model_.checkForUpdates(false);
    // Sheets and alerts wanted before the window was shown open on it once it is on screen.
    QTimer::singleShot(0, this, [this] {
        syncSheets();
        syncDeleteConfirmation();
        syncSummary();
    });
}

void MainWindow::syncSheet(QPointer<QDialog>& sheet, bool wanted, const std::function<QDialog*()>& make,
                           const std::function<void()>& closed)
{
    if (!shown_)
        return;
    if (!wanted) {
        if (sheet)
            closeLater(sheet);
        return;
    }
    if (sheet)
        return;
    QDialog* made = make();
    made->setAttribute(Qt::WA_DeleteOnClose);
    made->setWindowModality(Qt::WindowModal);
    sheet = made;
    connect(made, &QDialog::finished, this, [&sheet, made, closed] {
        if (sheet == made)
            sheet = nullptr;
        closed();
    });
    made->open();
}

void MainWindow::syncSheets()
{
    syncSheet(
        settingsSheet_, showSettings_,
        [this] {
            auto* sheet = new SettingsSheet(model_, this);
            connect(sheet, &SettingsSheet::helpRequested, this, &MainWindow::helpRequested);
            return sheet;
        },
        [this] { setShowSettings(false); });
    syncSheet(
        onboardingSheet_, model_.showOnboarding(),
        [this] {
            auto* sheet = new OnboardingSheet(model_, this);
            connect(sheet, &OnboardingSheet::relaunchRequested, this, &MainWindow::relaunchRequested);
            return sheet;
        },
        [this] { model_.setShowOnboarding(false); });
    syncSheet(
        historySheet_, model_.showHistory(), [this] { return new HistorySheet(model_, this); },
        [this] { model_.setShowHistory(false); });
}

QMessageBox* MainWindow::makeAlert(const QString& name, const QString& title, const QString& message)
{
    auto* box = new QMessageBox(this);
    box->setObjectName(name);
    box->setWindowTitle(QStringLiteral("Pulvo"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    setPlainTexts(box, title, message);
    return box;
}

void MainWindow::syncDeleteConfirmation()
{
    if (!shown_)
        return;
    if (!model_.showDeleteConfirmation()) {
        if (confirmation_)
            closeLater(confirmation_);
        return;
    }
    if (confirmation_)
        return;
    const Disposal disposal = model_.disposal();
    QMessageBox* box = makeAlert(QStringLiteral("deleteConfirmation"),
                                 Alerts::deleteConfirmationTitle(model_.selection().size(), disposal),
                                 Alerts::deleteConfirmationMessage(model_.selectedItems(), model_.selectedBytes(),
                                                                   disposal));
    box->setIcon(QMessageBox::Warning);
    // The kit's buttons: where the focus is must show beside Cancel's default outline.
    QPushButton* confirm = new StandardButton(Alerts::deleteConfirmationButton(disposal));
    box->addButton(confirm, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmDeleteButton"));
    // Return must never remove anything: only a deliberate click or Space on
    // the destructive button does.
    confirm->setAutoDefault(false);
    QPushButton* cancel = new StandardButton(Alerts::cancelButton());
    box->addButton(cancel, QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelDeleteButton"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    confirmation_ = box;
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        const bool confirmed = box->clickedButton() == confirm;
        if (confirmation_ == box)
            confirmation_ = nullptr;
        if (confirmed)
            model_.performDelete();
        model_.setShowDeleteConfirmation(false);
    });
    box->open();
    cancel->setFocus();
}

void MainWindow::syncSummary()
{
    if (!shown_)
        return;
    const std::optional<DeleteSummary>& summary = model_.summary();
    if (!summary) {
        if (summaryAlert_)
            closeLater(summaryAlert_);
        return;
    }
    const QString title = Alerts::summaryTitle(summary);
    const QString message = Alerts::summaryMessage(summary, model_.disk().available);
    if (summaryAlert_) {
        // A newer cleanup's summary replaces the one still shown.
        setPlainTexts(summaryAlert_, title, message);
        return;
    }
    QMessageBox* box = makeAlert(QStringLiteral("summaryAlert"), title, message);
    box->setIcon(summary->deletedCount == 0 && !summary->errors.isEmpty() ? QMessageBox::Warning
                                                                            : QMessageBox::Information);
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("OK"));
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    summaryAlert_ = box;
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (summaryAlert_ == box)
            summaryAlert_ = nullptr;
        model_.setSummary(std::nullopt);
    });
    box->open();
}

void MainWindow::showUpdateAlert(const QString& message, const QString& informativeText)
{
    // Checks started one after the other answer in the one alert, the latest answer winning.
    if (updateAlert_) {
        setPlainTexts(updateAlert_, message, informativeText);
        return;
    }
    QMessageBox* box = makeAlert(QStringLiteral("updateAlert"), message, informativeText);
    box->setIcon(QMessageBox::Information);
    updateAlert_ = box;
    box->open();
}
