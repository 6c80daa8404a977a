#pragma once

#include "app/AppModel.h"

#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <functional>

class DiskMapView;
class EmptyStatePane;
class FilterBar;
class FooterView;
class HeaderView;
class PreviewWindow;
class ProgressPane;
class QStackedWidget;
class ResultsList;
class UpdateBanner;
class WelcomeView;

// The main window: the update banner, the header, and below them either the
// cleanup tab (progress, welcome, nothing to clean, or the results with their
// footer) or the disk map. Every pane is made once and only switched; what
// each shows follows the model. The window also presents the settings,
// onboarding and history sheets, the delete confirmation, the cleanup summary
// and the update check's answer, owns the preview window, starts the automatic
// update check when first shown and has the model re-check access and free
// space whenever the application becomes active.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // Which state the cleanup tab shows.
    enum class Pane { progress, welcome, nothingToClean, results };
    Q_ENUM(Pane)

    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's own flag that presents the settings sheet; the sheet
    // clears it when it closes.
    bool showSettings() const { return showSettings_; }
    void setShowSettings(bool show);

    // The state for a phase: progress while working, welcome before the first
    // scan, then nothing to clean or the results.
    static Pane paneFor(AppModel::Phase phase, bool hasScanned, bool hasItems);
    Pane pane() const;
    bool showsDiskMap() const;
    bool showsFooter() const;

    // The sheets and alerts while they are open (null otherwise).
    QDialog* settingsSheet() const { return settingsSheet_; }
    QDialog* onboardingSheet() const { return onboardingSheet_; }
    QDialog* historySheet() const { return historySheet_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    QMessageBox* summaryAlert() const { return summaryAlert_; }

signals:
    void showSettingsChanged();
    // What the sheets ask of the application: the help window (settings) and
    // a new instance in place of this one (onboarding).
    void helpRequested();
    void relaunchRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeCleanupPage();
    // Whether the window shows the welcome pane, as it does when it opens at launch.
    bool opensOnWelcome() const;
    void refreshState();
    void refreshProgress();
    void refreshBanner();

    // Opens the sheet while it is wanted and closes it when it no longer is;
    // closed() runs when the sheet closes by itself or by the user.
    void syncSheet(QPointer<QDialog>& sheet, bool wanted, const std::function<QDialog*()>& make,
                   const std::function<void()>& closed);
    void syncSheets();
    void syncDeleteConfirmation();
    void syncSummary();
    void showUpdateAlert(const QString& message, const QString& informativeText);
    QMessageBox* makeAlert(const QString& name, const QString& title, const QString& message);

    AppModel& model_;
    bool showSettings_ = false;
    bool shown_ = false; // sheets and alerts wait until the window is on screen

    UpdateBanner* banner_ = nullptr;
    QWidget* bannerDivider_ = nullptr;
    HeaderView* header_ = nullptr;
    QStackedWidget* tabs_ = nullptr;
    QWidget* cleanupPage_ = nullptr;
    QStackedWidget* states_ = nullptr;
    ProgressPane* progress_ = nullptr;
    WelcomeView* welcome_ = nullptr;
    EmptyStatePane* nothingToClean_ = nullptr;
    QWidget* results_ = nullptr;
    FilterBar* filterBar_ = nullptr;
    ResultsList* resultsList_ = nullptr;
    QWidget* footerDivider_ = nullptr;
    FooterView* footer_ = nullptr;
    DiskMapView* diskMap_ = nullptr;
    PreviewWindow* preview_ = nullptr;

    QPointer<QDialog> settingsSheet_;
    QPointer<QDialog> onboardingSheet_;
    QPointer<QDialog> historySheet_;
    QPointer<QMessageBox> confirmation_;
    QPointer<QMessageBox> summaryAlert_;
    QPointer<QMessageBox> updateAlert_;
};
